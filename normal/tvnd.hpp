// The trivariate normal distribution function
//   P(X1 < h1, X2 < h2, X3 < h3),  X standard normal with correlations
//   r21 = corr(X2, X1), r31 = corr(X3, X1), r32 = corr(X3, X2),
// as one integral over the first variable of a bivariate probability:
//   P = (1/sqrt(2 pi)) int_{-8.5}^{b1} exp(-t^2/2)
//         L(r21' t - b2', r31' t - b3', rho) dt,
// where L(h, k, r) = P(X > h, Y > k) is bvnd, s = sqrt(1 - r^2) the
// conditional standard deviations, b2' = b2/s21, b3' = b3/s31,
// r21' = r21/s21, r31' = r31/s31 and rho = (r32 - r21 r31)/(s21 s31) the
// correlation of X2 and X3 given X1.
//
// The variable whose limit is largest in magnitude goes first (on ties
// X2 before X3 before X1), so the integration range is as short as
// possible; a positive first limit c is reflected, X1 -> -X1, and
//   P = P(X2 < b2, X3 < b3) - P(-X1 < -c, X2 < b2, X3 < b3),
// so the integral always ends at or below 0, where the density is largest
// at its upper end.  The mass of X1 below -8.5 (Phi(-8.5) = 9.5e-18) is
// left out; with the first limit at or below -8.5 no integral is taken.
//
// Error: the integral is adaptive to 5e-16 absolute (2e-16 on P), on top
// of bvnd's few 1e-16 and the 23-point tables' bias of 1.1e-15 relative on
// an integral of at most sqrt(2 pi)/2.  Measured against high-precision
// values of the exact probability: below 4e-16 absolute (tvnd_abs_error =
// 5e-16, accuracy.hpp), reflected or not,
// in the degenerate cases and at infinite limits.  The result is not
// clamped: deep in the tails it can be a few 1e-24 below 0.
//
// Limits at infinity take the exact limit: -inf gives 0 and +inf drops its
// variable.  An infinite limit is always the first one, so no integral is
// taken (where inf - inf would give NaN), and what is left is either 0 or
// the bivariate probability of the other two, exact in bvnd at infinite
// limits too.  A correlation of
// magnitude 1 between the first variable and another, where s = 0, is the
// degenerate case of two variables that coincide or are opposite: X2 = X1
// bounds X1 by min(c, b2), X2 = -X1 bounds it below by -b2, and what is
// left is a bivariate probability of X1 and X3 (likewise with X3 for X2).
// Correlation matrices that are not positive definite in any other way
// are not checked.
//
// The working values reach the integrand through a hand-over value with
// the five members b2p, b3p, rho, rho21, rho31.  rho21 and rho31 take the
// correlations at once and follow the reordering and the reflection; when
// the integral is taken, rho, b2p, rho21, b3p and rho31 get their final
// values before the integrand is first called.  In the degenerate case, and
// when no integral is taken, only rho21 and rho31 are written: the other
// three keep what the caller's hand-over value held.
#pragma once

namespace kzrv {

// The conditional problem of the integrand: limits b2p, b3p, slopes
// rho21, rho31 and correlation rho.
struct TrivariateHandover {
  double b2p, b3p, rho, rho21, rho31;
};

// The integrand: L(t rho21 - b2p, t rho31 - b3p, rho) exp(-t^2/2).
double trvfnd(double t, const TrivariateHandover& ho) noexcept;

// P(X1 < h1, X2 < h2, X3 < h3); limit = (h1, h2, h3), correl = (r21, r31,
// r32).  Reentrant: the hand-over values stay local.
double tvnd(const double limit[3], const double correl[3]) noexcept;

// The same, leaving the hand-over values of the call in ho (members that
// the call does not write keep their values).
double tvnd(const double limit[3], const double correl[3], TrivariateHandover& ho) noexcept;

namespace trivariate {

inline constexpr double lower_end = -8.5;
inline constexpr double tolerance = 5e-16;
inline constexpr double sqrt_2pi = 2.506628274631;  // 13 digits, as used

// P(X1 < c, X2 < b2, X3 < b3) when |r21| = 1 or |r31| = 1.
double coincident(double c, double b2, double b3, double r21, double r31) noexcept;

}  // namespace trivariate

}  // namespace kzrv
