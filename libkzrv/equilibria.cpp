// The scans for every equilibrium: of one set (kzrv_equilibria, the form
// with options) and of a batch of sets on libkzrv's threads.
#include <cstdint>
#include <limits>

#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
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

KZRV_API std::int32_t kzrv_equilibria_sets(std::int64_t n, const double* psets,
                                           const std::int32_t* layout,
                                           const kzrv_options* options, std::int64_t per_set,
                                           std::int64_t* counts, double* values,
                                           std::int32_t* info, double* sensitivities) {
  kzrv_options o;
  if (kzrv::capi::read_options(options, sensitivities != nullptr, o) != nullptr)
    return KZRV_ERROR_ARGUMENT;
  constexpr std::int64_t slot_bytes = kzrv::sensitivity_count * sizeof(double);
  if (n < 0 || per_set < 1 || per_set > kzrv::capi::max_items(slot_bytes) ||
      n > kzrv::capi::max_items(slot_bytes * per_set) ||
      n > kzrv::capi::max_items(kzrv::pset_size * sizeof(double)))
    return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || counts == nullptr || values == nullptr || info == nullptr)
    return KZRV_ERROR_ARGUMENT;
  const std::int64_t slots = n * per_set;
  const Span spans[] = {
      {psets, n * kzrv::pset_size * static_cast<std::int64_t>(sizeof(double))},
      kzrv::capi::layout_span(layout),
      {counts, n * static_cast<std::int64_t>(sizeof(std::int64_t))},
      {values, slots * KZRV_VALUES_WIDTH * static_cast<std::int64_t>(sizeof(double))},
      {info, slots * KZRV_INFO_WIDTH * static_cast<std::int64_t>(sizeof(std::int32_t))},
      {sensitivities, sensitivities == nullptr ? 0 : slots * slot_bytes}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;

  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const kzrv::SolveOptions so = kzrv::capi::solve_options(o);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  auto work = [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t j = first; j < last; ++j) {
      double* v = values + KZRV_VALUES_WIDTH * per_set * j;
      std::int32_t* f = info + KZRV_INFO_WIDTH * per_set * j;
      double* s = sensitivities == nullptr
                      ? nullptr
                      : sensitivities + kzrv::sensitivity_count * per_set * j;
      const kzrv::SetScan scan = kzrv::scan_set(psets + kzrv::pset_size * j, l, so,
                                                kzrv::RootOutput{v, f + 1, KZRV_INFO_WIDTH, s, per_set});
      const std::int64_t count = scan.summary.count;
      counts[j] = count;
      const std::int64_t written = count < per_set ? count : per_set;
      if (count == 0) {
        v[0] = v[1] = v[2] = v[4] = v[5] = v[6] = v[7] = v[8] = nan;
        v[3] = scan.prior;
        f[1] = static_cast<std::int32_t>(scan.status);
        if (s != nullptr)
          for (int i = 0; i < kzrv::sensitivity_count; ++i) s[i] = nan;
      }
      for (std::int64_t k = 0; k < (written > 0 ? written : 1); ++k) {
        std::int32_t* slot = f + KZRV_INFO_WIDTH * k;
        slot[0] = scan.code;
        slot[2] = scan.summary.nan_at_zero ? 1 : 0;
        slot[3] = scan.summary.roots_missed ? 1 : 0;
      }
    }
  };
  kzrv::capi::for_each_chunk(n, o.threads, work);
  return 0;
}
