// kzrv_branches: the arguments checked (the options in the words of
// kzrv_branch_options_problem, the arrays by the rules of every entry
// point), the set validated at theta = start by the core's check, and
// kzrv::follow_branches writing into the caller's columns.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "libkzrv/api.hpp"
#include "libkzrv/common/sized.hpp"
#include "libkzrv/fields.hpp"
#include "model/branches.hpp"
#include "model/names.hpp"
#include "model/validate.hpp"

namespace {

using kzrv::capi::Span;
using namespace kzrv::fields;

// Writes the first `capacity` of each kind, by columns, each field where
// its table (libkzrv/fields.hpp) puts it.
class Columns final : public kzrv::BranchSink {
 public:
  // Capacities count records, not array elements, so each method multiplies its index by the width
  // of its own record.
  std::int64_t point_capacity = 0, fold_capacity = 0, branch_capacity = 0;
  double* point_values = nullptr;
  std::int32_t* point_info = nullptr;
  double* fold_values = nullptr;
  std::int32_t* fold_info = nullptr;
  double* branch_values = nullptr;
  std::int32_t* branch_info = nullptr;

  void point(std::int64_t i, const kzrv::BranchPoint& p) noexcept override {
    if (i >= point_capacity) return;
    double* v = point_values + KZRV_BRANCH_POINT_VALUES_WIDTH * i;
    std::int32_t* info = point_info + KZRV_BRANCH_POINT_INFO_WIDTH * i;
    v[at(branch_point_fields, "theta")] = p.theta;
    v[at(branch_point_fields, "x")] = p.x;
    v[at(branch_point_fields, "pr")] = p.pr;
    v[at(branch_point_fields, "pa")] = p.pa;
    v[at(branch_point_fields, "dr_dx")] = p.dr_dx;
    info[at(branch_point_fields, "branch")] = p.branch;
    info[at(branch_point_fields, "stable")] = p.stable ? 1 : 0;
  }
  void fold(std::int64_t i, const kzrv::BranchFold& f) noexcept override {
    if (i >= fold_capacity) return;
    double* v = fold_values + KZRV_BRANCH_FOLD_VALUES_WIDTH * i;
    std::int32_t* info = fold_info + KZRV_BRANCH_FOLD_INFO_WIDTH * i;
    v[at(branch_fold_fields, "theta")] = f.theta;
    v[at(branch_fold_fields, "x")] = f.x;
    info[at(branch_fold_fields, "branch")] = f.branch_a;
    info[at(branch_fold_fields, "next_branch")] = f.branch_b;
  }
  void branch(std::int64_t i, const kzrv::BranchRecord& b) noexcept override {
    if (i >= branch_capacity) return;
    double* v = branch_values + KZRV_BRANCH_VALUES_WIDTH * i;
    std::int32_t* info = branch_info + KZRV_BRANCH_INFO_WIDTH * i;
    v[at(branch_fields, "theta_first")] = b.theta_first;
    v[at(branch_fields, "theta_end")] = b.theta_end;
    info[at(branch_fields, "status")] = static_cast<std::int32_t>(b.status);
    info[at(branch_fields, "found")] = static_cast<std::int32_t>(b.found);
    info[at(branch_fields, "first_point")] = narrow(b.first_point);
    info[at(branch_fields, "points")] = narrow(b.points);
    info[at(branch_fields, "previous")] = b.previous;
  }

 private:
  // Saturates instead of wrapping: 2147483648 is stored as 2147483647. Only the upper end is
  // clamped, so v must not lie below the int32 range.
  static std::int32_t narrow(std::int64_t v) noexcept {
    return v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(v);
  }
};

// The caller's options over the defaults (the fields within options->size)
// and the range: the words of the first problem (kzrv_branch_options_problem),
// or nullptr with the options in out.
const char* read_branch_options(const kzrv_branch_options* options, std::int32_t quantity,
                                double start, double stop, kzrv::BranchOptions& out) noexcept {
  kzrv_branch_options o;
  kzrv_default_branch_options(&o);
  if (!kzrv::capi::read_sized(options, o, &kzrv_branch_options::tol,
                              &kzrv_branch_options::max_step, &kzrv_branch_options::max_points,
                              &kzrv_branch_options::grid, &kzrv_branch_options::scans))
    return kzrv::capi::unknown_size;
  if (quantity < 0 || quantity >= kzrv::quantity_count)
    return "quantity must be one of the 14 quantities (0 to 13)";
  if (!std::isfinite(stop - start) || start == stop)
    return "start and stop must differ and be finite, and so must stop - start";
  if (!(o.tol >= 1e-14 && o.tol <= 1e-3)) return "tol must be in [1e-14, 1e-3]";
  if (!(o.max_step > 0.0 && o.max_step <= 1.0)) return "max_step must be in (0, 1]";
  if (o.max_points < 1) return "max_points must be >= 1";
  if (o.grid < 1) return "grid must be >= 1";
  static_assert(kzrv::max_interior_scans == 64, "the words name the largest count of scans");
  if (o.scans < 0 || o.scans > kzrv::max_interior_scans) return "scans must be in 0..64";
  out = kzrv::BranchOptions{o.tol, o.max_step, o.max_points, o.grid, o.scans, 0.25 * o.max_step};
  return nullptr;
}

// A capacity of n records of `bytes` each that can be addressed, and an
// array for a positive one.
bool room(std::int64_t n, std::size_t bytes, const void* a, const void* b) noexcept {
  return n >= 0 && n <= kzrv::capi::max_items(static_cast<std::int64_t>(bytes)) &&
         (n == 0 || (a != nullptr && b != nullptr));
}

}  // namespace

// The values come from the member defaults of kzrv::BranchOptions, so a change there reaches both
// this call and read_branch_options. It overwrites the whole set of options, so callers set their
// own fields afterwards.
KZRV_API void kzrv_default_branch_options(kzrv_branch_options* options) {
  if (options == nullptr) return;
  const kzrv::BranchOptions d;
  options->size = sizeof(kzrv_branch_options);
  options->tol = d.tol;
  options->max_step = d.max_step;
  options->max_points = d.max_points;
  options->grid = d.grid;
  options->scans = d.scans;
}

KZRV_API const char* kzrv_branch_options_problem(const kzrv_branch_options* options,
                                                 std::int32_t quantity, double start, double stop) {
  kzrv::BranchOptions o;
  return read_branch_options(options, quantity, start, stop, o);
}

KZRV_API std::int32_t kzrv_branches(const double* pset, const std::int32_t* layout,
                                    std::int32_t quantity, double start, double stop,
                                    const kzrv_branch_options* options,
                                    std::int64_t point_capacity, double* point_values,
                                    std::int32_t* point_info, std::int64_t fold_capacity,
                                    double* fold_values, std::int32_t* fold_info,
                                    std::int64_t branch_capacity, double* branch_values,
                                    std::int32_t* branch_info, std::int64_t* counts) {
  kzrv::BranchOptions o;
  if (pset == nullptr || counts == nullptr ||
      read_branch_options(options, quantity, start, stop, o) != nullptr ||
      !room(point_capacity, KZRV_BRANCH_POINT_VALUES_WIDTH * sizeof(double), point_values,
            point_info) ||
      !room(fold_capacity, KZRV_BRANCH_FOLD_VALUES_WIDTH * sizeof(double), fold_values,
            fold_info) ||
      !room(branch_capacity, KZRV_BRANCH_INFO_WIDTH * sizeof(std::int32_t), branch_values,
            branch_info))
    return KZRV_ERROR_ARGUMENT;
  constexpr auto d = static_cast<std::int64_t>(sizeof(double));
  constexpr auto i = static_cast<std::int64_t>(sizeof(std::int32_t));
  const Span spans[] = {{pset, kzrv::pset_size * d},
                        kzrv::capi::layout_span(layout),
                        {counts, 3 * static_cast<std::int64_t>(sizeof(std::int64_t))},
                        {point_values, point_capacity * KZRV_BRANCH_POINT_VALUES_WIDTH * d},
                        {point_info, point_capacity * KZRV_BRANCH_POINT_INFO_WIDTH * i},
                        {fold_values, fold_capacity * KZRV_BRANCH_FOLD_VALUES_WIDTH * d},
                        {fold_info, fold_capacity * KZRV_BRANCH_FOLD_INFO_WIDTH * i},
                        {branch_values, branch_capacity * KZRV_BRANCH_VALUES_WIDTH * d},
                        {branch_info, branch_capacity * KZRV_BRANCH_INFO_WIDTH * i}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;

  // The set with `start` in place of the quantity, checked as every set is.
  const kzrv::CheckedSet set = kzrv::check_set(pset, kzrv::capi::layout_of(layout), quantity, start);
  if (set.code != kzrv::valid_set) {
    counts[0] = counts[1] = counts[2] = 0;
    return set.code;
  }
  const kzrv::Params& p = set.p;

  Columns sink;
  sink.point_capacity = point_capacity;
  sink.point_values = point_values;
  sink.point_info = point_info;
  sink.fold_capacity = fold_capacity;
  sink.fold_values = fold_values;
  sink.fold_info = fold_info;
  sink.branch_capacity = branch_capacity;
  sink.branch_values = branch_values;
  sink.branch_info = branch_info;
  const kzrv::BranchCounts c = kzrv::follow_branches(p, quantity, start, stop, o, sink);
  counts[0] = c.points;
  counts[1] = c.folds;
  counts[2] = c.branches;
  return c.start_equilibria == 0 ? KZRV_BRANCHES_NO_START : 0;
}

#define KZRV_BRANCH_STATUS(name, NAME, value, description) \
  static_assert(KZRV_BRANCH_##NAME == value, "kzrv.h numbers the branch statuses as the table");
#include "model/tables/branch_statuses.inc"
#undef KZRV_BRANCH_STATUS
#define KZRV_BRANCH_ORIGIN(name, NAME, value, description) \
  static_assert(KZRV_FOUND_##NAME == value, "kzrv.h numbers the branch origins as the table");
#include "model/tables/branch_origins.inc"
#undef KZRV_BRANCH_ORIGIN

KZRV_API const char* kzrv_branch_status_name(std::int32_t status) {
  return kzrv::branch_status_name(status);
}

KZRV_API const char* kzrv_branch_origin_name(std::int32_t origin) {
  return kzrv::branch_origin_name(origin);
}
