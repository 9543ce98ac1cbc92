// How the answer of a search is reported: whether the ends bracket a sign
// change, and whether x* is a root, a jump or an end.
//
// The bound.  x* is a root when
//
//   |r(x*)| <= min(slope tol, tol_cap) + min(floor / min(1, pa(x*)), floor_cap),
//
// slope = 1000, tol_cap = 1e-6, floor = 1e-6, floor_cap = 1e-4 (tol taken
// as 0 when NaN or negative).  The root finder leaves x* within about tol
// of a sign change, where a continuous r of slope below 1000 is within
// 1000 tol of 0; the second term is the residual's own error: the
// five-point bivariate method's ~1e-7 in pc and pfn becomes ~1e-7 / pa in
// the posterior pfn / pa, and r jumps by about that much where the method
// changes its regime.  Both terms are capped, so whatever the tolerance
// and however rarely A acts, no x* with |r(x*)| above 1.01e-4 is ever a
// root: a loose tolerance gives an end or a jump, not a root far from 0.
//
// Above the bound, x* is a jump when the ends bracket a sign change (the
// bracket closed on a discontinuity of r: a party without variance makes
// pr or pa a step) and an end when they do not.  An end of the interval
// where r is 0 to within the bound (a posterior that rounds to just above
// 1 at x = 1, say) is a root.  A NaN r(x*) is never within the bound.
#pragma once

#include "model/equilibrium.hpp"
#include "model/status.hpp"

namespace kzrv {

inline constexpr double root_residual_slope = 1e3;
inline constexpr double root_residual_tol_cap = 1e-6;
inline constexpr double root_residual_floor = 1e-6;
inline constexpr double root_residual_floor_cap = 1e-4;

// a and b of strictly opposite signs: a zero or a NaN is no sign change.
inline bool strict_sign_change(double a, double b) noexcept {
  return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0);
}

// The largest |r(x*)| of a root found at tolerance tol where A acts with
// probability pa (the bound above).
double root_bound(double tol, double pa) noexcept;

// root, jump or end as described above.
Status classify_root(bool bracketed, double residual, double pa, double tol) noexcept;

// A solve's answer with the residual around it.
struct EquilibriumReport {
  Equilibrium eq;    // x*, pr(x*), pa(x*), prior (x*, pr, pa NaN when undefined)
  double residual;   // r(x*)
  bool bracketed;    // r at the two ends searched of strictly opposite signs
  bool nan_at_zero;  // r(0) is NaN (party A never acts at belief 0)
  Status status;
};

// The report of a search on [lo, 1] that answered x, where r, pr and pa
// are as given, r at the ends searched being r_lo and r1: bracketed and
// the status by classify_root; when r has no defined end (defined false),
// undefined with x*, pr, pa and r NaN: there is no equilibrium to report.
EquilibriumReport report_search(double x, double pr, double pa, double residual, double r_lo,
                                double r1, bool nan_at_zero, bool defined, double prior,
                                double tol) noexcept;

}  // namespace kzrv
