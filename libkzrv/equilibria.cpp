// The scans for every equilibrium: of one set (kzrv_equilibria, the form
// with options) and the rows of a batch of sets on libkzrv's threads.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
#include "libkzrv/common/cores.hpp"
#include "libkzrv/fields.hpp"
#include "libkzrv/rows.hpp"
#include "model/equilibria.hpp"
#include "model/solve_set.hpp"
#include "model/validate.hpp"

namespace {

using kzrv::capi::Span;

// The arguments of a one-set scan, checked, and its set checked: 0 with
// the resolved set in p, or what the scan returns instead (nothing is
// written then).
std::int64_t scan_arguments(const double* pset, const std::int32_t* layout, std::int64_t grid,
                            std::int64_t capacity, const double* roots, std::int64_t root_bytes,
                            const double* sensitivities, kzrv::Params& p) noexcept {
  if (pset == nullptr || grid < 1 || capacity < 0 ||
      capacity > kzrv::capi::max_items(root_bytes) || (capacity > 0 && roots == nullptr))
    return KZRV_ERROR_ARGUMENT;
  constexpr auto d = static_cast<std::int64_t>(sizeof(double));
  const Span spans[] = {
      {pset, kzrv::pset_size * d},
      kzrv::capi::layout_span(layout),
      {roots, capacity * 4 * d},
      {sensitivities, sensitivities == nullptr ? 0 : capacity * kzrv::sensitivity_count * d}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;
  const kzrv::CheckedSet set = kzrv::check_set(pset, kzrv::capi::layout_of(layout));
  if (set.code < 0) return set.code;
  p = set.p;
  return 0;
}

using kzrv::rows::Place;
// A field's position in the rows of the equilibria table.
consteval std::int32_t position(std::string_view name) {
  return kzrv::fields::at(kzrv::fields::equilibria_fields, name);
}

// Writes one set's roots as rows.
class RootRows final : public kzrv::RootSink {
 public:
  RootRows(const Place& at, std::int64_t room) : at_(at) { capacity = room; }
  void root(std::int64_t k, const kzrv::FoundRoot& r) noexcept override {
    double* v = at_.values + KZRV_VALUES_WIDTH * k;
    v[position("x")] = r.x;
    v[position("pr")] = r.pr;
    v[position("pa")] = r.pa;
    v[position("prior")] = r.prior;
    v[position("residual")] = r.residual;
    v[position("dr_dx")] = r.slope;
    v[position("log_pa")] = r.logs.log_pa;
    v[position("log1m_pa")] = r.logs.log1m_pa;
    v[position("log_pr")] = r.logs.log_pr;
    v[position("log1m_pr")] = r.logs.log1m_pr;
    at_.info[KZRV_INFO_WIDTH * k + position("status")] = static_cast<std::int32_t>(r.status);
  }
  double* sensitivities(std::int64_t k) noexcept override {
    return at_.sensitivities == nullptr ? nullptr : at_.sensitivities + KZRV_SENSITIVITIES_WIDTH * k;
  }

 private:
  Place at_;
};

// The scan of one set into its first min(rows, room) rows at `at`; its
// roots (0 for none, or an invalid set).
std::int64_t scan_rows(const double* pset, const kzrv::Layout& l, const kzrv::SolveOptions& so,
                       const Place& at, std::int64_t room) noexcept {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  RootRows sink(at, room);
  const kzrv::SetScan scan = kzrv::scan_set(pset, l, so, sink);
  const std::int64_t count = scan.summary.count;
  if (count == 0) {
    double* v = at.values;
    v[position("x")] = v[position("pr")] = v[position("pa")] = v[position("residual")] = nan;
    v[position("dr_dx")] = nan;
    v[position("log_pa")] = v[position("log1m_pa")] = v[position("log_pr")] = v[position("log1m_pr")] = nan;
    v[position("prior")] = scan.prior;
    at.info[position("status")] = static_cast<std::int32_t>(scan.status);
    if (at.sensitivities != nullptr)
      for (int i = 0; i < kzrv::sensitivity_count; ++i) at.sensitivities[i] = nan;
  }
  for (std::int64_t k = 0; k < std::min(kzrv::rows::rows_of(count), room); ++k) {
    std::int32_t* f = at.info + KZRV_INFO_WIDTH * k;
    f[position("code")] = scan.code;
    f[position("nan_at_0")] = scan.summary.nan_at_zero ? 1 : 0;
    f[position("roots_missed")] = scan.summary.roots_missed ? 1 : 0;
  }
  return count;
}

}  // namespace

KZRV_API std::int64_t kzrv_equilibria(const double* pset, const std::int32_t* layout, double tol,
                                      std::int64_t grid, std::int64_t capacity, double* roots) {
  kzrv::Params p;
  const std::int64_t e = scan_arguments(pset, layout, grid, capacity, roots, 4 * sizeof(double), nullptr, p);
  return e != 0 ? e : kzrv::find_equilibria(p, tol, grid, roots, capacity);
}

KZRV_API std::int64_t kzrv_equilibria_opt(const double* pset, const std::int32_t* layout,
                                          const kzrv_options* options, std::int64_t grid,
                                          std::int64_t capacity, double* roots,
                                          double* sensitivities) {
  kzrv_options o;
  if (kzrv::capi::read_options(options, sensitivities != nullptr, o) != nullptr)
    return KZRV_ERROR_ARGUMENT;
  kzrv::Params p;
  const std::int64_t e =
      scan_arguments(pset, layout, grid, capacity, roots,
                     (o.method == KZRV_METHOD_LEGACY ? 4 : kzrv::sensitivity_count) *
                         static_cast<std::int64_t>(sizeof(double)),
                     sensitivities, p);
  if (e != 0) return e;
  if (o.method == KZRV_METHOD_LEGACY) return kzrv::find_equilibria(p, o.tol, grid, roots, capacity);
  return kzrv::find_equilibria_refined(p, o.tol, grid, roots, capacity, sensitivities);
}

KZRV_API std::int32_t kzrv_equilibria_rows(std::int64_t n, const double* psets,
                                           const std::int32_t* layout,
                                           const kzrv_options* options, std::int64_t first,
                                           kzrv_rows* rows) {
  kzrv_options o;
  const bool sens = rows != nullptr && rows->sensitivities != nullptr;
  const kzrv::rows::Widths w{KZRV_VALUES_WIDTH, KZRV_INFO_WIDTH, KZRV_SENSITIVITIES_WIDTH};
  if (kzrv::capi::read_options(options, sens, o) != nullptr ||
      kzrv::rows::check(n, psets, layout, first, rows, w) != 0)
    return KZRV_ERROR_ARGUMENT;
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const kzrv::SolveOptions so = kzrv::capi::solve_options(o);
  const auto scan = [&](std::int64_t j, const Place& at, std::int64_t room) noexcept {
    return scan_rows(psets + kzrv::pset_size * j, l, so, at, room);
  };
  const auto parallel = [&](std::int64_t m, const auto& work) noexcept {
    auto chunk = work;
    kzrv::capi::for_each_chunk(m, o.threads, chunk);
  };
  return kzrv::rows::write(n, first, 16 * kzrv::capi::thread_limit(o.threads), w, *rows, scan,
                           parallel);
}
