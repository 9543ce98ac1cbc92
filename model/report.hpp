// How the answer of a search is reported: whether the ends bracket a sign
// change, and whether x* is a root, a jump or an end.
//
// The bound.  x* is a root when
//
//   |r(x*)| <= min(slope tol, tol_cap) + 4 tol |dr/dx(x*)|
//              + min(floor / min(1, pa(x*)), floor_cap),
//
// slope = 1000, tol_cap = 1e-6, floor = 1e-6, floor_cap = 1e-4 (tol taken
// as 0 when NaN or negative, the middle term 0 where dr/dx is not known).
// The root finder leaves x* within 2 tol of a sign change, where a
// continuous r is within 2 tol |dr/dx| of 0 (the factor 4 allows for the
// change of the slope over that distance): the first two terms hold at
// every accepted tolerance.  The third is the residual's own error: the
// five-point bivariate method's ~1e-7 in pc and pfn becomes ~1e-7 / pa in
// the posterior pfn / pa, and r jumps by about that much where the method
// changes its regime.
//
// The floor is capped, so that an x* far from 0 is not a root merely
// because A rarely acts; but then the floor no longer covers the method's
// error.  Where the method's error on r (its absolute error on pc and pfn
// over min(1, pa): 1.5e-7 / pa for the five-point method; the refined
// method is accurate relative to the probabilities, and its error stays
// far below the cap) is above floor_cap, a point within the bound is a
// root of the method's residual that the method cannot establish for the
// model: unverified.
//
// At the lower end lo of the search (0, or the first belief where r is a
// number) the model's r(lo) is not 0 unless the posterior there is
// exactly lo: r(0) = -posterior(pr(0)) and, with r undefined below lo, a
// positive r(lo) has nothing to cross.  x* = lo is a root only when it is
// within the bound and r(lo) = 0, or r(lo) < 0 within 4 tol |dr/dx| and
// the method's error (without the capped terms): a bracket that closed on the step of pr at 0 (the fixed rule)
// is a jump, and a lower end where r is positive or clearly negative
// without a sign change is an end.
//
// Above the bound, x* is a jump when the ends bracket a sign change (the
// bracket closed on a discontinuity of r: a party without variance makes
// pr or pa a step) and an end when they do not.  The upper end, where r(1)
// = 1 - posterior is 0 to within the bound (a posterior that rounds to
// just above 1, say), is a root.  A NaN r(x*) is never within the bound.
#pragma once

#include "model/equilibrium.hpp"
#include "model/status.hpp"

namespace kzrv {

inline constexpr double root_residual_slope = 1e3;
inline constexpr double root_residual_tol_cap = 1e-6;
inline constexpr double root_residual_step_slope = 4.0;
inline constexpr double root_residual_floor = 1e-6;
inline constexpr double root_residual_floor_cap = 1e-4;

// The absolute error of the joint probabilities of a residual: the
// five-point method's, or 0 for the refined method (relative-accurate).
inline constexpr double five_point_error = 1.5e-7;  // bvn_abs_error
inline constexpr double refined_error = 0.0;

// a and b of strictly opposite signs: a zero or a NaN is no sign change.
inline bool strict_sign_change(double a, double b) noexcept {
  return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0);
}

// The largest |r(x*)| of a root found at tolerance tol where A acts with
// probability pa and dr/dx is slope (NaN: not known): the bound above.
double root_bound(double tol, double pa, double slope) noexcept;

// Where x* lies on the search interval [lo, 1].
enum class Place { inside, lower_end, upper_end };

// root, unverified, jump or end as described above, for a residual whose
// joint probabilities have the absolute error method_error.
Status classify_root(bool bracketed, double residual, double pa, double tol, double slope,
                     double method_error, Place place) noexcept;

// A solve's answer with the residual around it.
struct EquilibriumReport {
  Equilibrium eq;    // x*, pr(x*), pa(x*), prior (x*, pr, pa NaN when undefined)
  double residual;   // r(x*)
  bool bracketed;    // r at the two ends searched of strictly opposite signs
  bool nan_at_zero;  // r(0) is NaN (party A never acts at belief 0)
  Status status;
  double slope;      // dr/dx at x* (NaN where r is NaN or not computed)
};

// What a search answered, before its status: x*, pr, pa and r(x*) as
// found (NaN when r has no defined end: no equilibrium), the prior, whether
// r at the two ends searched, r_lo and r1, are of strictly opposite signs,
// and whether r(0) is NaN.
struct SearchAnswer {
  Equilibrium eq;
  double residual;
  bool bracketed;
  bool nan_at_zero;
};
SearchAnswer search_answer(double x, double pr, double pa, double residual, double r_lo,
                           double r1, bool nan_at_zero, bool defined, double prior) noexcept;

// The report of a search on [lo, 1] that answered x, where r, pr, pa and
// dr/dx are as given, r at the ends searched being r_lo and r1: bracketed
// and the status by classify_root; when r has no defined end (defined
// false), undefined with x*, pr, pa, r and the slope NaN: there is no
// equilibrium to report.
EquilibriumReport report_search(double x, double pr, double pa, double residual, double r_lo,
                                double r1, bool nan_at_zero, bool defined, double prior,
                                double tol, double lo, double slope,
                                double method_error) noexcept;

}  // namespace kzrv
