// The batch solves: every set checked and solved as kzrv::solve_set solves
// it (kzrv::solve_sets, the refined method's sets four at a time in step;
// lib_kZRV's batch layout by the legacy solve's answer alone,
// kzrv::answer_equilibrium) on the threads of libkzrv/common/chunks.hpp.
#include <cstdint>
#include <limits>
#include <string_view>

#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
#include "libkzrv/fields.hpp"
#include "model/root_search.hpp"
#include "model/solve_set.hpp"
#include "model/solve_sets.hpp"
#include "model/validate.hpp"

namespace {

using kzrv::capi::Span;

// Typed as a signed 64-bit value, so that the products with n below are computed in signed 64-bit
// arithmetic.
constexpr std::int64_t pset_bytes = kzrv::pset_size * sizeof(double);

// A field's position in the rows of the solve table.
consteval std::int32_t position(std::string_view name) {
  return kzrv::fields::at(kzrv::fields::solve_fields, name);
}

// A fold field's position in the values row of the follow table.
consteval std::int32_t fold_position(std::string_view name) {
  return kzrv::fields::at(kzrv::fields::fold_fields, name);
}

// lib_kZRV's batch layout, a set's row in kzrv_solve_batch: the first five
// values of the solve table (no logarithms), and 3 flags.
constexpr std::int64_t batch_values = 5, batch_flags = 3;
enum BatchFlag : std::int32_t { batch_code = 0, batch_sign_change = 1, batch_nan_at_0 = 2 };
static_assert(position("residual") == batch_values - 1);

// The rows of kzrv_solve (results, info of the solve table) or of
// kzrv_solve_from (the follow table's: the solve's values, then where the
// branch folded), row j for set j.
struct Rows {
  double* results;
  std::int32_t* flags;
  bool follow = false;

  std::int64_t width() const noexcept {
    return follow ? KZRV_FOLLOW_VALUES_WIDTH : KZRV_VALUES_WIDTH;
  }

  void write(std::int64_t j, const kzrv::SetSolution& s) const noexcept {
    const kzrv::EquilibriumReport& r = s.report;
    double* out = results + j * width();
    out[position("x")] = r.eq.x;
    out[position("pr")] = r.eq.pr;
    out[position("pa")] = r.eq.pa;
    out[position("prior")] = r.eq.prior;
    out[position("residual")] = r.residual;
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
    if (follow) {
      out[fold_position("fold_t")] = s.fold_t;
      out[fold_position("fold_x")] = s.fold_x;
    }
  }
};

// The rows of kzrv_solve_batch (results, flags), row j for set j: the
// legacy solve's answer without its status, which the batch does not
// write; an invalid set's values NaN and its flags 0.
void write_batch_row(double* results, std::int32_t* flags, std::int64_t j, std::int32_t code,
                     const kzrv::SearchAnswer& a) noexcept {
  double* out = results + j * batch_values;
  out[position("x")] = a.eq.x;
  out[position("pr")] = a.eq.pr;
  out[position("pa")] = a.eq.pa;
  out[position("prior")] = a.eq.prior;
  out[position("residual")] = a.residual;
  std::int32_t* f = flags + j * batch_flags;
  f[batch_code] = code;
  f[batch_sign_change] = a.bracketed ? 1 : 0;
  f[batch_nan_at_0] = a.nan_at_zero ? 1 : 0;
}

// starts and start_x: select follow's start sets (14 x n) and their x* (n).
void solve_all(std::int64_t n, const double* psets, const std::int32_t* layout,
               const kzrv_options& o, const Rows& rows, double* sensitivities,
               const double* starts = nullptr, const double* start_x = nullptr) noexcept {
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const kzrv::SolveOptions options = kzrv::capi::solve_options(o);
  // A chunk's rows and sensitivities.
  struct Sink final : kzrv::SolutionSink {
    const Rows& rows;
    double* sens;
    Sink(const Rows& r, double* s) noexcept : rows(r), sens(s) {}
    void row(std::int64_t j, const kzrv::SetSolution& s) noexcept override { rows.write(j, s); }
    double* sensitivities(std::int64_t j) noexcept override {
      return sens == nullptr ? nullptr : sens + j * kzrv::sensitivity_count;
    }
  };
  auto work = [&](std::int64_t first, std::int64_t last) {
    if (starts == nullptr) {
      Sink sink(rows, sensitivities);
      kzrv::solve_sets(first, last, psets, l, options, sink);
      return;
    }
    for (std::int64_t j = first; j < last; ++j) {
      const kzrv::FollowStart start{starts == nullptr ? nullptr : starts + j * kzrv::pset_size,
                                    start_x == nullptr ? 0.0 : start_x[j]};
      rows.write(j, kzrv::solve_set(psets + j * kzrv::pset_size, l, options,
                                    starts == nullptr ? nullptr : &start,
                                    sensitivities == nullptr
                                        ? nullptr
                                        : sensitivities + j * kzrv::sensitivity_count));
    }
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
  // lib_kZRV's solve, whatever the defaults, at any tolerance (its batch
  // takes them all): kzrv_solve's legacy bracket answer without the status.
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr kzrv::SearchAnswer invalid{{nan, nan, nan, nan}, nan, false, false};
  auto work = [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t j = first; j < last; ++j) {
      const kzrv::CheckedSet set = kzrv::check_set(psets + j * kzrv::pset_size, l);
      write_batch_row(results, flags, j, set.code,
                      set.code < 0 ? invalid : kzrv::answer_equilibrium(set.p, tol));
    }
  };
  kzrv::capi::for_each_chunk(n, threads, work, kzrv::capi::solve_chunk_least);
  return 0;
}

namespace {

// kzrv_solve (follow false: no start sets, rows of the solve table) and
// kzrv_solve_from (the follow table's rows): the arguments checked, then
// the sets solved.
std::int32_t solve_rows(std::int64_t n, const double* psets, const std::int32_t* layout,
                        const kzrv_options* options, const double* start_psets,
                        const double* start_x, double* values, std::int32_t* info,
                        double* sensitivities, bool follow) noexcept {
  kzrv_options o;
  const bool starts = start_psets != nullptr || start_x != nullptr;
  if (kzrv::capi::read_options(options, sensitivities != nullptr, o) != nullptr ||
      kzrv_start_problem(&o, starts ? 1 : 0) != nullptr)
    return KZRV_ERROR_ARGUMENT;
  constexpr std::int64_t sens_bytes = kzrv::sensitivity_count * sizeof(double);
  if (n < 0 || n > kzrv::capi::max_items(pset_bytes) || n > kzrv::capi::max_items(sens_bytes))
    return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || values == nullptr || info == nullptr ||
      (starts && (start_psets == nullptr || start_x == nullptr)))
    return KZRV_ERROR_ARGUMENT;
  Rows rows{values, info, follow};
  constexpr std::int64_t real = sizeof(double);
  const Span spans[] = {{psets, n * pset_bytes},
                        {start_psets, start_psets == nullptr ? 0 : n * pset_bytes},
                        {start_x, start_x == nullptr ? 0 : n * real},
                        kzrv::capi::layout_span(layout),
                        {values, n * rows.width() * real},
                        {info, n * KZRV_INFO_WIDTH * static_cast<std::int64_t>(sizeof(std::int32_t))},
                        {sensitivities, sensitivities == nullptr ? 0 : n * sens_bytes}};
  // The inputs may share memory (a start set may be the set); no output may
  // touch an input or another output.
  constexpr int inputs = 4, arrays = sizeof spans / sizeof spans[0];
  for (int a = inputs; a < arrays; ++a)
    for (int b = 0; b < a; ++b) {
      const Span pair[] = {spans[b], spans[a]};
      if (kzrv::capi::overlap(pair, 2)) return KZRV_ERROR_ARGUMENT;
    }
  solve_all(n, psets, layout, o, rows, sensitivities, start_psets, start_x);
  return 0;
}

}  // namespace

KZRV_API std::int32_t kzrv_solve_from(std::int64_t n, const double* psets,
                                      const std::int32_t* layout, const kzrv_options* options,
                                      const double* start_psets, const double* start_x,
                                      double* values, std::int32_t* info, double* sensitivities) {
  return solve_rows(n, psets, layout, options, start_psets, start_x, values, info, sensitivities,
                    true);
}

KZRV_API std::int32_t kzrv_solve(std::int64_t n, const double* psets, const std::int32_t* layout,
                                 const kzrv_options* options, double* results, std::int32_t* info,
                                 double* sensitivities) {
  return solve_rows(n, psets, layout, options, nullptr, nullptr, results, info, sensitivities,
                    false);
}
