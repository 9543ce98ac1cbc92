#include "model/solve_set.hpp"

#include <cmath>
#include <limits>

#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/root_search.hpp"
#include "model/validate.hpp"

namespace kzrv {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

void fill_nan(double* out, int count) noexcept {
  if (out != nullptr)
    for (int i = 0; i < count; ++i) out[i] = nan;
}

// The solve of one set, then after(residual, report) for a set solved
// by the refined method.
template <class After>
SetSolution solve_then(const double* pset, const Layout& layout, const SolveOptions& options,
                       const After& after) noexcept {
  const CheckedSet set = check_set(pset, layout);
  if (set.code < 0) {
    after(nullptr, nullptr);
    return SetSolution{set.code,
                       EquilibriumReport{Equilibrium{nan, nan, nan, nan}, nan, false, false,
                                         Status::invalid, nan},
                       TailLogs{nan, nan, nan, nan}};
  }
  if (options.method == Method::legacy) {
    const EquilibriumReport r = report_equilibrium(set.p, options.tol);
    return SetSolution{set.code, r, logs_of(r.eq.pr, r.eq.pa)};
  }
  const RefinedResidual residual(set.p);
  const RefinedReport r = solve_refined(residual, options.tol);
  after(&residual, &r);
  return SetSolution{set.code, r.report, residual.logs(r.report.eq.x, &r.at)};
}

}  // namespace

TailLogs logs_of(double pr, double pa) noexcept {
  return TailLogs{std::log(pr), std::log1p(-pr), std::log(pa), std::log1p(-pa)};
}

SetSolution solve_set(const double* pset, const Layout& layout, const SolveOptions& options,
                      double* sensitivities) noexcept {
  return solve_then(pset, layout, options,
                    [&](const RefinedResidual* residual, const RefinedReport* r) {
                      if (sensitivities == nullptr) return;
                      if (r == nullptr) return fill_nan(sensitivities, sensitivity_count);
                      solve_sensitivities(*residual, *r, sensitivities);
                    });
}

SetSolution solve_set(const double* pset, const Layout& layout, const SolveOptions& options,
                      const SolveProduct& product) noexcept {
  fill_nan(product.gradient, quantity_count);
  *product.derivative = Derivative::none;
  return solve_then(pset, layout, options,
                    [&](const RefinedResidual* residual, const RefinedReport* r) {
                      if (r == nullptr) return;
                      const EquilibriumReport& e = r->report;
                      *product.derivative =
                          e.status == Status::root || e.status == Status::end
                              ? equilibrium_vjp(*residual, e.eq.x, holds_x_fixed(*r),
                                                product.cotangent, product.outputs,
                                                product.gradient, &r->at)
                              : solved_vjp(*residual,
                                           SolvedRow{e.eq.x, e.residual, e.status, e.nan_at_zero},
                                           product.cotangent, product.outputs, product.gradient);
                    });
}

SetScan scan_set(const double* pset, const Layout& layout, const SolveOptions& options,
                 RootSink& out) noexcept {
  const CheckedSet set = check_set(pset, layout);
  if (set.code < 0) return SetScan{set.code, Status::invalid, ScanSummary{}, nan};
  std::int64_t k = 0;
  double prior = nan;
  auto write = [&](double x, const auto& at, Status s, double slope, const TailLogs& logs) {
    out.root(k, FoundRoot{x, at.pr, at.pa, prior, at.residual, slope, logs, s});
  };
  ScanSummary summary;
  if (options.method == Method::legacy) {
    const PreparedResidual residual(set.p);
    prior = residual.prior();
    summary = scan_legacy(residual, options.tol, options.grid,
                          [&](double x, const Residual& at, Status s, bool) {
                            if (k < out.capacity)
                              write(x, at, s, model_slope(set.p, x), logs_of(at.pr, at.pa));
                            ++k;
                          });
  } else {
    const RefinedResidual residual(set.p);
    prior = residual.prior();
    summary = scan_refined(residual, options.tol, options.grid,
                           [&](double x, const RefinedPoint& at, Status s, bool at_end) {
                             if (k < out.capacity) {
                               // A root held at a grid value comes without its slope.
                               write(x, at, s,
                                     at.slope == at.slope || at.residual != at.residual
                                         ? at.slope
                                         : residual(x).slope,
                                     residual.logs(x, &at));
                               if (double* d = out.sensitivities(k))
                                 root_sensitivities(residual, x, at, s, at_end, d);
                             }
                             ++k;
                           });
  }
  const Status status = !summary.defined     ? Status::undefined
                        : summary.count == 0 ? Status::end
                                             : Status::root;
  return SetScan{set.code, status, summary, prior};
}

}  // namespace kzrv
