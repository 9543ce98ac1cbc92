// Equilibria of the refined residual (refined_residual.hpp): the belief by
// a safeguarded Newton iteration on the analytic slope, and the
// sensitivities of the equilibrium to the 14 quantities of the set.
#pragma once

#include <cstdint>

#include "model/report.hpp"
#include "model/parameters.hpp"
#include "model/refined_residual.hpp"
#include "model/search_interval.hpp"
#include "numeric/newton_bracket.hpp"

namespace kzrv {

// dx*/dtheta, dpr*/dtheta and dpa*/dtheta, 14 each in the order of enum
// Quantity.
inline constexpr int sensitivity_count = 3 * quantity_count;

struct RefinedReport {
  EquilibriumReport report;  // as report_equilibrium gives it for the legacy method
  double slope;              // dR/dx at x* (NaN when x* is an end: not computed there)
  RefinedPoint at;           // the residual at x*, as the search evaluated it
  double lo;                 // the lower end searched (model/search_interval.hpp)
  int evaluations;           // residual evaluations of the search
};

// x* on the search interval [lo, 1] (model/search_interval.hpp) by
// newton_bracket with the one tolerance as its absolute and relative part.
// The report is report_search's, except that a root inside the interval
// where dR/dx is 0 or NaN is flat.
// Not validated here.
RefinedReport solve_refined(const RefinedResidual& residual, double tol) noexcept;
inline RefinedReport solve_refined(const Params& p, double tol) noexcept {
  return solve_refined(RefinedResidual(p), tol);
}

// solve_refined in its steps, for searches run in step
// (model/refined_lanes.hpp): refined_search evaluates the start of the
// search interval (with at_zero, the point at 0 as without_slope gives it,
// not evaluated again) and hands its point to the iteration, whose further
// points (newton.wants) are the residual's, with its slope where asked, else
// without_slope; refined_report is the report of the finished search.
struct RefinedSearch {
  SearchInterval<RefinedPoint> start;
  NewtonBracket<RefinedPoint> newton;
};
RefinedSearch refined_search(const RefinedResidual& residual, double tol,
                             const RefinedPoint* at_zero = nullptr) noexcept;
RefinedReport refined_report(const RefinedResidual& residual, const RefinedSearch& search,
                             double tol) noexcept;

// Whether the sensitivities of a solve hold x* fixed: x* is an end of the
// interval (status end, or a root at 0, 1 or the lower end searched), where
// a small change of the set does not move it off the end.
bool holds_x_fixed(const RefinedReport& r) noexcept;

// The sensitivities of a solve (sensitivity_count doubles): as
// equilibrium_sensitivities at x* with holds_x_fixed where has_sensitivities;
// NaN for a jump or a flat root, where x* moves by no derivative.  `at`
// (may be null) holds the partials at x* (RefinedResidual::partials(x*,
// &r.at)), which are then not computed again.
bool has_sensitivities(const RefinedReport& r) noexcept;
void solve_sensitivities(const RefinedResidual& residual, const RefinedReport& r, double* out,
                         const ResidualPartials* at = nullptr) noexcept;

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
// The same from the partials at x.
bool equilibrium_sensitivities(const ResidualPartials& d, bool x_fixed, double* out) noexcept;

// The sensitivities of a root of a scan with status s (sensitivity_count
// doubles): NaN for a jump or a flat root; else equilibrium_sensitivities
// at x with x held fixed when the root is held at an end of the interval.
void root_sensitivities(const RefinedResidual& residual, double x, const RefinedPoint& at,
                        Status s, bool at_end, double* out) noexcept;

}  // namespace kzrv
