// The batch solves: every set checked and solved on its own
// (kzrv::solve_set) on the threads of libkzrv/common/chunks.hpp.
#include <cstdint>
#include <string_view>

#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
#include "libkzrv/fields.hpp"
#include "model/solve_set.hpp"

namespace {

using kzrv::capi::Span;

constexpr std::int64_t pset_bytes = kzrv::pset_size * sizeof(double);

// A field's position in the rows of the solve table.
consteval std::int32_t position(std::string_view name) {
  return kzrv::fields::at(kzrv::fields::solve_fields, name);
}

// lib_kZRV's batch layout, a set's row in kzrv_solve_batch: the first five
// values of the solve table (no logarithms), and 3 flags.
constexpr std::int64_t batch_values = 5, batch_flags = 3;
enum BatchFlag : std::int32_t { batch_code = 0, batch_sign_change = 1, batch_nan_at_0 = 2 };
static_assert(position("residual") == batch_values - 1);

// The rows of kzrv_solve (results, info of the solve table) or of
// kzrv_solve_batch (results, flags), row j for set j.
struct Rows {
  double* results;
  std::int32_t* flags;
  bool batch;

  void write(std::int64_t j, const kzrv::SetSolution& s) const noexcept {
    const kzrv::EquilibriumReport& r = s.report;
    double* out = results + j * (batch ? batch_values : std::int64_t{KZRV_VALUES_WIDTH});
    out[position("x")] = r.eq.x;
    out[position("pr")] = r.eq.pr;
    out[position("pa")] = r.eq.pa;
    out[position("prior")] = r.eq.prior;
    out[position("residual")] = r.residual;
    if (batch) {
      std::int32_t* f = flags + j * batch_flags;
      f[batch_code] = s.code;
      f[batch_sign_change] = r.bracketed ? 1 : 0;
      f[batch_nan_at_0] = r.nan_at_zero ? 1 : 0;
      return;
    }
    out[position("dr_dx")] = r.slope;
    out[position("log_pa")] = s.logs.log_pa;
    out[position("log1m_pa")] = s.logs.log1m_pa;
    out[position("log_pr")] = s.logs.log_pr;
    out[position("log1m_pr")] = s.logs.log1m_pr;
    std::int32_t* f = flags + j * KZRV_INFO_WIDTH;
    f[position("code")] = s.code;
    f[position("status")] = static_cast<std::int32_t>(r.status);
    f[position("sign_change")] = r.bracketed ? 1 : 0;
    f[position("nan_at_0")] = r.nan_at_zero ? 1 : 0;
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
                        {results, n * batch_values * static_cast<std::int64_t>(sizeof(double))},
                        {flags, n * batch_flags * static_cast<std::int64_t>(sizeof(std::int32_t))}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;
  kzrv_options o;
  kzrv_default_options(&o);
  o.tol = tol;  // any tolerance: lib_kZRV's batch takes them all
  o.threads = threads;
  solve_all(n, psets, layout, o, Rows{results, flags, true}, nullptr);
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
  solve_all(n, psets, layout, o, Rows{results, info, false}, sensitivities);
  return 0;
}
