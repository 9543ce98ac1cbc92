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


namespace kzrv {

RefinedSearch refined_search(const RefinedResidual& residual, double tol,
                             const RefinedPoint* at_zero) noexcept {
  // The ends without their slopes: the iteration does not use them.
  const SearchInterval<RefinedPoint> start = search_interval([&](double x) {
    return x == 0.0 && at_zero != nullptr ? *at_zero : residual.without_slope(x);
  });
  RefinedSearch out{start, NewtonBracket<RefinedPoint>(start.lo, 1.0, tol)};
  out.newton.give(start.at_lo);
  return out;
}

RefinedReport refined_report(const RefinedResidual& residual, const RefinedSearch& search,
                             double tol) noexcept {
  const SearchInterval<RefinedPoint>& start = search.start;
  const NewtonSearch<RefinedPoint>& s = search.newton.result();
  // An end of the bracket comes without its slope.
  const double slope = s.at.slope == s.at.slope || s.at.residual != s.at.residual
                           ? s.at.slope
                           : residual(s.x).slope;
  RefinedReport out{report_search(s.x, s.at.pr, s.at.pa, s.at.residual, s.fa.residual,
                                  s.fb.residual, start.nan_at_zero, start.defined,
                                  residual.prior(), tol, start.lo, slope, refined_error),
                    s.at.slope, s.at, start.lo, s.evaluations + (start.nan_at_zero ? 1 : 0)};
  if (out.report.status == Status::root && !holds_x_fixed(out) &&
      !(std::fabs(out.slope) > 0.0))
    out.report.status = Status::flat;
  return out;
}

RefinedReport solve_refined(const RefinedResidual& residual, double tol) noexcept {
  RefinedSearch search = refined_search(residual, tol);
  double x;
  bool slope;
  while (search.newton.wants(x, slope))
    search.newton.give(slope ? residual(x) : residual.without_slope(x));
  return refined_report(residual, search, tol);
}

bool holds_x_fixed(const RefinedReport& r) noexcept {
  const double x = r.report.eq.x;
  return r.report.status == Status::end || x == r.lo || x == 0.0 || x == 1.0;
}

bool has_sensitivities(const RefinedReport& r) noexcept {
  const Status s = r.report.status;
  return s == Status::root || s == Status::end || s == Status::unestablished;
}

void solve_sensitivities(const RefinedResidual& residual, const RefinedReport& r, double* out,
                         const ResidualPartials* at) noexcept {
  if (!has_sensitivities(r)) {
    for (int i = 0; i < sensitivity_count; ++i) out[i] = std::nan("");
    return;
  }
  if (at != nullptr) {
    equilibrium_sensitivities(*at, holds_x_fixed(r), out);
    return;
  }
  equilibrium_sensitivities(residual, r.report.eq.x, holds_x_fixed(r), out, &r.at);
}

bool equilibrium_sensitivities(const RefinedResidual& residual, double x, bool x_fixed,
                               double* out, const RefinedPoint* known) noexcept {
  return equilibrium_sensitivities(residual.partials(x, known), x_fixed, out);
}

bool equilibrium_sensitivities(const ResidualPartials& d, bool x_fixed, double* out) noexcept {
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

void root_sensitivities(const RefinedResidual& residual, double x, const RefinedPoint& at,
                        Status s, bool at_end, double* out) noexcept {
  if (s == Status::jump || s == Status::flat) {
    for (int i = 0; i < sensitivity_count; ++i) out[i] = std::nan("");
    return;
  }
  equilibrium_sensitivities(residual, x, at_end, out, &at);
}

}  // namespace kzrv
