// What a host needs to know about the equilibria of one parameter set
// beyond the batch solver's answer: whether that answer is a root, and
// every root on [0, 1].
#pragma once

#include <cstdint>

#include "model/equilibrium.hpp"
#include "model/names.hpp"
#include "model/parameters.hpp"
#include "model/root_search.hpp"

namespace kzrv {

// The batch solver's equilibrium with the residual around it.
struct EquilibriumReport {
  Equilibrium eq;     // exactly what solve_equilibrium gives
  double residual;    // r(x*)
  bool bracketed;     // r at the two ends searched of strictly opposite signs
  bool nan_at_zero;   // r(0) is NaN (party A never acts at belief 0)
  Status status;      // root, end or jump (classify_root)
};

// The largest |r(x*)| of a root found at tolerance tol, where A acts
// with probability pa(x*):
//
//   |r(x*)| <= root_residual_slope * tol + root_residual_floor / min(1, pa).
//
// The root finder leaves x* within about tol of a sign change.  Where r is
// continuous there, |r(x*)| <= |r'| tol, and |r'| = |1 - d posterior / dx|
// stays far below the slope bound on sets that are not degenerate.  The
// floor is the residual's own error: the five-point bivariate method's
// ~1e-7 in pc and pfn becomes ~1e-7 / pa in the posterior pfn / pa, and r
// itself jumps by that much where the method changes its regime.  A
// bracket that closes on a discontinuity of r (a party whose variances are
// 0 or nearly so makes pr or pa a step) leaves |r(x*)| at the size of the
// jump, far above the bound; a NaN r(x*) is never within it.
inline constexpr double root_residual_floor = 1e-6;
inline constexpr double root_residual_slope = 1e3;

// root: |r(x*)| is within the bound above (with a sign change between the
// ends, or at an end where r is 0 to within the residual's own error, as
// when the posterior at pr(1) rounds to just above 1); jump: the ends
// bracket a sign change and |r(x*)| is above the bound; end: no sign
// change and r(x*) is not 0 to within the bound, or NaN.
Status classify_root(bool bracketed, double residual, double pa, double tol) noexcept;

// solve_equilibrium(p, tol) and the residual at its root and at both ends,
// at the cost of solve_equilibrium alone.  The set is not validated here.
EquilibriumReport report_equilibrium(const Params& p, double tol) noexcept;

// Every root of r on [0, 1] found by a scan over the grid x_i = i / n,
// i = 0..n (n = intervals >= 1): a grid point where r is exactly 0 is a
// root, and every interval whose ends have strictly opposite signs is
// refined by zeroin(r, x_i, x_{i+1}, tol, tol).  An interval with a NaN
// end is not a sign change.  When r(0) is NaN the first point is
// search_start_above_zero instead of 0.  Roots come in increasing order;
// the first min(count, capacity) are written to out, four doubles each (x,
// pr(x), pa(x), r(x)), and the number found is returned whatever the
// capacity.  The set is not validated here.
std::int64_t find_equilibria(const Params& p, double tol, std::int64_t intervals, double* out,
                             std::int64_t capacity) noexcept;

}  // namespace kzrv
