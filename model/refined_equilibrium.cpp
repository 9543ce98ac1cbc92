// Newton's method on the refined residual.  r is smooth in x wherever
// pr > 0 (Phi and the bivariate probabilities are analytic in their
// arguments, and the refined method's switches of rule change its value by
// a few 1e-16 only), so near a simple root the iteration converges
// quadratically: from the secant point of the ends, three or four steps
// reach the double nearest the root.  Each evaluation costs the two
// bivariate probabilities and, for the slope, two densities and two Phi
// per case, well below the probabilities themselves.
//
// The sensitivities need the partials at x* only, one evaluation of
// RefinedResidual::partials: the slope dR/dx is already there, and the
// partials in the quantities are sums of the same few terms.
#include "model/refined_equilibrium.hpp"

#include <cmath>

#include "numeric/newton_bracket.hpp"

namespace kzrv {

RefinedReport solve_refined(const RefinedResidual& residual, double tol) noexcept {
  // The ends without their slopes: the iteration does not use them.
  const RefinedPoint at_zero = residual.without_slope(0.0);
  const bool nan_at_zero = at_zero.residual != at_zero.residual;
  const double lo = nan_at_zero ? search_start_above_zero : 0.0;
  bool first = !nan_at_zero;
  auto end = [&](double x) {
    if (first) {
      first = false;
      return at_zero;
    }
    return residual.without_slope(x);
  };
  const auto s = newton_bracket(residual, end, lo, 1.0, tol);
  const double r0 = s.fa.residual, r1 = s.fb.residual;
  const bool bracketed = (r0 < 0.0 && r1 > 0.0) || (r0 > 0.0 && r1 < 0.0);
  RefinedReport out{EquilibriumReport{Equilibrium{s.x, s.at.pr, s.at.pa, residual.prior()},
                                      s.at.residual, bracketed, nan_at_zero,
                                      classify_root(bracketed, s.at.residual, s.at.pa, tol)},
                    s.at.slope, s.at, lo, s.evaluations + (nan_at_zero ? 1 : 0)};
  if (out.report.status == Status::root && !holds_x_fixed(out) &&
      !(std::fabs(out.slope) > 0.0))
    out.report.status = Status::flat;
  return out;
}

bool holds_x_fixed(const RefinedReport& r) noexcept {
  const double x = r.report.eq.x;
  return r.report.status == Status::end || x == r.lo || x == 0.0 || x == 1.0;
}

void solve_sensitivities(const RefinedResidual& residual, const RefinedReport& r,
                         double* out) noexcept {
  const Status s = r.report.status;
  if (s == Status::jump || s == Status::flat || s == Status::invalid) {
    for (int i = 0; i < sensitivity_count; ++i) out[i] = std::nan("");
    return;
  }
  equilibrium_sensitivities(residual, r.report.eq.x, holds_x_fixed(r), out, &r.at);
}

bool equilibrium_sensitivities(const RefinedResidual& residual, double x, bool x_fixed,
                               double* out, const RefinedPoint* known) noexcept {
  const ResidualPartials d = residual.partials(x, known);
  constexpr int n = quantity_count;
  const double slope = d.at.slope;
  if (!x_fixed && !(std::fabs(slope) > 0.0)) {
    for (int i = 0; i < sensitivity_count; ++i) out[i] = std::nan("");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    const double dx = x_fixed ? 0.0 : -d.dr[i] / slope;
    const double dpr = x_fixed ? d.dpr[i] : d.dpr_dx * dx + d.dpr[i];
    out[i] = dx;
    out[n + i] = dpr;
    out[2 * n + i] = d.dpa_dq * dpr + d.dpa[i];
  }
  return true;
}

std::int64_t find_equilibria_refined(const Params& p, double tol, std::int64_t intervals,
                                     double* out, std::int64_t capacity,
                                     double* sensitivities) noexcept {
  if (intervals < 1) return 0;
  const RefinedResidual residual(p);
  std::int64_t found = 0;
  auto keep = [&](double x, const RefinedPoint& at) {
    if (found < capacity) {
      double* root = out + 4 * found;
      root[0] = x;
      root[1] = at.pr;
      root[2] = at.pa;
      root[3] = at.residual;
      if (sensitivities != nullptr)
        equilibrium_sensitivities(residual, x,
                                  x == 0.0 || x == 1.0 || x == search_start_above_zero,
                                  sensitivities + sensitivity_count * found, &at);
    }
    ++found;
  };

  const double n = static_cast<double>(intervals);
  double x0 = 0.0;
  RefinedPoint v0 = residual.without_slope(x0);
  if (v0.residual != v0.residual) {
    x0 = search_start_above_zero;
    v0 = residual.without_slope(x0);
  }
  if (v0.residual == 0.0) keep(x0, v0);
  for (std::int64_t i = 1; i <= intervals; ++i) {
    const double x1 = i == intervals ? 1.0 : static_cast<double>(i) / n;
    const RefinedPoint v1 = residual.without_slope(x1);
    const double r0 = v0.residual, r1 = v1.residual;
    if ((r0 < 0.0 && r1 > 0.0) || (r0 > 0.0 && r1 < 0.0)) {
      const auto s = newton_bracket(
          residual, [&residual](double x) { return residual.without_slope(x); }, x0, x1, tol);
      keep(s.x, s.at);
    }
    if (r1 == 0.0) keep(x1, v1);
    x0 = x1;
    v0 = v1;
  }
  return found;
}

}  // namespace kzrv
