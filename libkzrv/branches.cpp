// kzrv_branches: the arguments checked, the set validated at theta = from,
// and kzrv::follow_branches writing into the caller's columns.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "libkzrv/api.hpp"
#include "model/branches.hpp"
#include "model/validate.hpp"

namespace {

// Writes the first `capacity` of each kind, by columns.
class Columns final : public kzrv::BranchSink {
 public:
  std::int64_t point_capacity = 0, fold_capacity = 0, branch_capacity = 0;
  double* point_values = nullptr;
  std::int32_t* point_info = nullptr;
  double* fold_values = nullptr;
  std::int32_t* fold_info = nullptr;
  double* branch_values = nullptr;
  std::int32_t* branch_info = nullptr;

  void point(std::int64_t i, const kzrv::BranchPoint& p) noexcept override {
    if (i >= point_capacity) return;
    double* v = point_values + 5 * i;
    v[0] = p.theta;
    v[1] = p.x;
    v[2] = p.pr;
    v[3] = p.pa;
    v[4] = p.dr_dx;
    point_info[2 * i] = p.branch;
    point_info[2 * i + 1] = p.stable ? 1 : 0;
  }
  void fold(std::int64_t i, const kzrv::BranchFold& f) noexcept override {
    if (i >= fold_capacity) return;
    fold_values[2 * i] = f.theta;
    fold_values[2 * i + 1] = f.x;
    fold_info[2 * i] = f.branch_a;
    fold_info[2 * i + 1] = f.branch_b;
  }
  void branch(std::int64_t i, const kzrv::BranchRecord& b) noexcept override {
    if (i >= branch_capacity) return;
    branch_values[2 * i] = b.theta_first;
    branch_values[2 * i + 1] = b.theta_end;
    std::int32_t* info = branch_info + 5 * i;
    info[0] = static_cast<std::int32_t>(b.status);
    info[1] = static_cast<std::int32_t>(b.found);
    info[2] = narrow(b.first_point);
    info[3] = narrow(b.points);
    info[4] = b.previous;
  }

 private:
  static std::int32_t narrow(std::int64_t v) noexcept {
    return v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(v);
  }
};

// The caller's options over the defaults (the fields within options->size);
// false for an unknown size or a value out of its range.
bool read_branch_options(const kzrv_branch_options* options, kzrv::BranchOptions& out) noexcept {
  kzrv_branch_options o;
  kzrv_default_branch_options(&o);
  if (options != nullptr) {
    const std::int64_t size = options->size;
    if (size < static_cast<std::int64_t>(sizeof(std::int64_t)) ||
        size > static_cast<std::int64_t>(sizeof(kzrv_branch_options)))
      return false;
    auto within = [size](std::size_t offset, std::size_t bytes) {
      return static_cast<std::int64_t>(offset + bytes) <= size;
    };
    if (within(offsetof(kzrv_branch_options, tol), sizeof o.tol)) o.tol = options->tol;
    if (within(offsetof(kzrv_branch_options, max_step), sizeof o.max_step))
      o.max_step = options->max_step;
    if (within(offsetof(kzrv_branch_options, max_points), sizeof o.max_points))
      o.max_points = options->max_points;
    if (within(offsetof(kzrv_branch_options, grid), sizeof o.grid)) o.grid = options->grid;
    if (within(offsetof(kzrv_branch_options, scans), sizeof o.scans)) o.scans = options->scans;
  }
  if (!(o.tol >= 1e-14 && o.tol <= 1e-3) || !(o.max_step > 0.0 && o.max_step <= 1.0) ||
      o.max_points < 1 || o.grid < 1 || o.scans < 0 || o.scans > kzrv::max_interior_scans)
    return false;
  out = kzrv::BranchOptions{o.tol, o.max_step, o.max_points, o.grid, o.scans, 0.25 * o.max_step};
  return true;
}

// A capacity of n records of `bytes` each that can be addressed, and an
// array for a positive one.
bool room(std::int64_t n, std::size_t bytes, const void* a, const void* b) noexcept {
  const std::int64_t most =
      std::numeric_limits<std::ptrdiff_t>::max() / static_cast<std::int64_t>(bytes);
  return n >= 0 && n <= most && (n == 0 || (a != nullptr && b != nullptr));
}

}  // namespace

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

KZRV_API std::int32_t kzrv_branches(const double* pset, const std::int32_t* layout,
                                    std::int32_t quantity, double from, double to,
                                    const kzrv_branch_options* options,
                                    std::int64_t point_capacity, double* point_values,
                                    std::int32_t* point_info, std::int64_t fold_capacity,
                                    double* fold_values, std::int32_t* fold_info,
                                    std::int64_t branch_capacity, double* branch_values,
                                    std::int32_t* branch_info, std::int64_t* counts) {
  kzrv::BranchOptions o;
  if (pset == nullptr || counts == nullptr || quantity < 0 || quantity >= kzrv::quantity_count ||
      !std::isfinite(to - from) || from == to || !read_branch_options(options, o) ||
      !room(point_capacity, 5 * sizeof(double), point_values, point_info) ||
      !room(fold_capacity, 2 * sizeof(double), fold_values, fold_info) ||
      !room(branch_capacity, 5 * sizeof(std::int32_t), branch_values, branch_info))
    return KZRV_ERROR_ARGUMENT;

  // The set with `from` in place of the quantity, checked as check_set
  // checks a set: the layout, then finite values, then the moments.
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  std::int32_t code = kzrv::bad_layout;
  kzrv::Params p{};
  if (l.in_range()) {
    p = kzrv::with_quantity(kzrv::resolve(pset, l), quantity, from);
    const double values[] = {p.msa,  p.mva,  p.maa,  p.mwa,  p.svva, p.svaa, p.svwa,
                             p.sawa, p.swwa, p.mcb,  p.mvb,  p.mwb,  p.svvb, p.svwb};
    code = kzrv::valid_set;
    for (double v : values)
      if (!std::isfinite(v)) code = kzrv::bad_nonfinite;
    if (code == kzrv::valid_set) code = kzrv::validate(p);
  }
  if (code != kzrv::valid_set) {
    counts[0] = counts[1] = counts[2] = 0;
    return code;
  }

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
  const kzrv::BranchCounts c = kzrv::follow_branches(p, quantity, from, to, o, sink);
  counts[0] = c.points;
  counts[1] = c.folds;
  counts[2] = c.branches;
  return c.start_equilibria == 0 ? KZRV_BRANCHES_NO_START : 0;
}

KZRV_API const char* kzrv_branch_status_name(std::int32_t status) {
  return kzrv::branch_status_name(status);
}

KZRV_API const char* kzrv_branch_origin_name(std::int32_t origin) {
  return kzrv::branch_origin_name(origin);
}
