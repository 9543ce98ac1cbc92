// The batch solves: every set checked and solved on its own
// (kzrv::solve_set) on the threads of libkzrv/common/chunks.hpp.
#include <cstdint>

#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
#include "model/solve_set.hpp"

namespace {

using kzrv::capi::Span;

constexpr std::int64_t pset_bytes = kzrv::pset_size * sizeof(double);

// The rows of kzrv_solve_batch (results 5 x n, flags 3 x n: code,
// bracketed, NaN at 0) or of kzrv_solve (results 9 x n, info 4 x n: code,
// status, bracketed, NaN at 0), row j for set j.
struct Rows {
  double* results;
  std::int64_t result_rows;  // 5, or KZRV_VALUES_WIDTH with the logarithms
  std::int32_t* flags;
  std::int64_t flag_rows;

  void write(std::int64_t j, const kzrv::SetSolution& s) const noexcept {
    const kzrv::EquilibriumReport& r = s.report;
    double* out = results + j * result_rows;
    out[0] = r.eq.x;
    out[1] = r.eq.pr;
    out[2] = r.eq.pa;
    out[3] = r.eq.prior;
    out[4] = r.residual;
    if (result_rows == KZRV_VALUES_WIDTH) {
      out[5] = s.logs.log_pa;
      out[6] = s.logs.log1m_pa;
      out[7] = s.logs.log_pr;
      out[8] = s.logs.log1m_pr;
    }
    std::int32_t* f = flags + j * flag_rows;
    *f++ = s.code;
    if (flag_rows == KZRV_INFO_WIDTH) *f++ = static_cast<std::int32_t>(r.status);
    *f++ = r.bracketed ? 1 : 0;
    *f = r.nan_at_zero ? 1 : 0;
  }
};

void solve_all(std::int64_t n, const double* psets, const std::int32_t* layout,
               const kzrv_options& o, const Rows& rows, double* sensitivities) noexcept {
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const kzrv::SolveOptions options = kzrv::capi::solve_options(o);
  auto work = [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t j = first; j < last; ++j)
      rows.write(j, kzrv::solve_set(psets + j * kzrv::pset_size, l, options,
                                    sensitivities == nullptr
                                        ? nullptr
                                        : sensitivities + j * kzrv::sensitivity_count));
  };
  kzrv::capi::for_each_chunk(n, o.threads, work, kzrv::capi::solve_chunk_least);
}

}  // namespace

KZRV_API std::int32_t kzrv_solve_batch(std::int64_t n, const double* psets,
                                       const std::int32_t* layout, double tol,
                                       std::int32_t threads, double* results,
                                       std::int32_t* flags) {
  if (n < 0 || threads < 0 || n > kzrv::capi::max_items(pset_bytes)) return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || results == nullptr || flags == nullptr) return KZRV_ERROR_ARGUMENT;
  const Span spans[] = {{psets, n * pset_bytes},
                        kzrv::capi::layout_span(layout),
                        {results, n * 5 * static_cast<std::int64_t>(sizeof(double))},
                        {flags, n * 3 * static_cast<std::int64_t>(sizeof(std::int32_t))}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;
  kzrv_options o;
  kzrv_default_options(&o);
  o.tol = tol;  // any tolerance: lib_kZRV's batch takes them all
  o.threads = threads;
  solve_all(n, psets, layout, o, Rows{results, 5, flags, 3}, nullptr);
  return 0;
}

KZRV_API std::int32_t kzrv_solve(std::int64_t n, const double* psets, const std::int32_t* layout,
                                 const kzrv_options* options, double* results, std::int32_t* info,
                                 double* sensitivities) {
  kzrv_options o;
  if (kzrv::capi::read_options(options, sensitivities != nullptr, o) != nullptr)
    return KZRV_ERROR_ARGUMENT;
  constexpr std::int64_t sens_bytes = kzrv::sensitivity_count * sizeof(double);
  if (n < 0 || n > kzrv::capi::max_items(pset_bytes) || n > kzrv::capi::max_items(sens_bytes))
    return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || results == nullptr || info == nullptr) return KZRV_ERROR_ARGUMENT;
  const Span spans[] = {{psets, n * pset_bytes},
                        kzrv::capi::layout_span(layout),
                        {results, n * KZRV_VALUES_WIDTH * static_cast<std::int64_t>(sizeof(double))},
                        {info, n * KZRV_INFO_WIDTH * static_cast<std::int64_t>(sizeof(std::int32_t))},
                        {sensitivities, sensitivities == nullptr ? 0 : n * sens_bytes}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;
  solve_all(n, psets, layout, o, Rows{results, KZRV_VALUES_WIDTH, info, KZRV_INFO_WIDTH}, sensitivities);
  return 0;
}
