// Equilibria of the refined residual (refined_residual.hpp): the belief by
// a safeguarded Newton iteration on the analytic slope, and the
// sensitivities of the equilibrium to the 14 quantities of the set.
#pragma once

#include <cstdint>

#include "model/equilibria.hpp"
#include "model/parameters.hpp"
#include "model/refined_residual.hpp"

namespace kzrv {

// dx*/dtheta, dpr*/dtheta and dpa*/dtheta, 14 each in the order of enum
// Quantity.
inline constexpr int sensitivity_count = 3 * quantity_count;

struct RefinedReport {
  EquilibriumReport report;  // as report_equilibrium gives it for the legacy method
  double slope;              // dR/dx at x* (NaN when x* is an end: not computed there)
  RefinedPoint at;           // the residual at x*, as the search evaluated it
  double lo;                 // the lower end searched: 0, or 2^-1022 when r(0) is NaN
  int evaluations;           // residual evaluations of the search
};

// x* on [0, 1] by newton_bracket with the one tolerance as its absolute and
// relative part; on [2^-1022, 1] when r(0) is NaN.  The status is
// classify_root's, except that a root inside the interval where dR/dx is
// 0 or NaN is flat.
// Not validated here.
RefinedReport solve_refined(const RefinedResidual& residual, double tol) noexcept;
inline RefinedReport solve_refined(const Params& p, double tol) noexcept {
  return solve_refined(RefinedResidual(p), tol);
}

// Whether the sensitivities of a solve hold x* fixed: x* is an end of the
// interval (status end, or a root at 0, 1 or the lower end searched), where
// a small change of the set does not move it off the end.
bool holds_x_fixed(const RefinedReport& r) noexcept;

// The sensitivities of a solve (sensitivity_count doubles): as
// equilibrium_sensitivities at x* with holds_x_fixed; NaN for a jump or a
// flat root, where x* moves by no derivative.
void solve_sensitivities(const RefinedResidual& residual, const RefinedReport& r,
                         double* out) noexcept;

// The sensitivities at belief x, written to out[sensitivity_count]:
//   x_fixed (x* an end of the search, not a root): dx*/dtheta = 0, and
//     pr and pa change by their partials at that x;
//   otherwise, by the implicit function theorem on R(x*, theta) = 0,
//     dx*/dtheta  = -(dR/dtheta) / (dR/dx),
//     dpr*/dtheta = pr_x dx*/dtheta + pr_theta,
//     dpa*/dtheta = pa_q dpr*/dtheta + pa_theta.
// Returns false, with all values NaN, when x is not fixed and dR/dx at x
// is 0 or NaN (a fold of R, or no residual there).
// `known` (may be null) is the point at x as the residual gave it.
bool equilibrium_sensitivities(const RefinedResidual& residual, double x, bool x_fixed,
                               double* out, const RefinedPoint* known = nullptr) noexcept;

// find_equilibria (equilibria.hpp) on the refined residual, each
// bracketing interval refined by newton_bracket.  When sensitivities is
// not null, the first min(count, capacity) roots also get theirs
// (sensitivity_count doubles each; a root at 0, 1 or 2^-1022 has x
// fixed).
std::int64_t find_equilibria_refined(const Params& p, double tol, std::int64_t intervals,
                                     double* out, std::int64_t capacity,
                                     double* sensitivities) noexcept;

}  // namespace kzrv
