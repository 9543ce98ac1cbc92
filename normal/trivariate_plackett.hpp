#pragma once

namespace kzrv {

// P(X1 < h1, X2 < h2, X3 < h3), X standard normal with r21 = corr(X2, X1),
// r31 = corr(X3, X1), r32 = corr(X3, X2): Plackett's identity integrated
// from a matrix where the probability factors (trivariate_plackett.cpp).
// limit = (h1, h2, h3), correl = (r21, r31, r32).  Absolute error below
// trivariate_abs_error (accuracy.hpp); NaN for a NaN argument, a
// correlation outside [-1, 1] or a matrix that is not positive
// semidefinite.
double trivariate_plackett(const double limit[3], const double correl[3]) noexcept;

namespace trivariate_path {

// The integration's panels: at most this many, and it stops once the sum
// of their error estimates is at most `tolerance`.
inline constexpr int max_panels = 128;
inline constexpr double tolerance = 4e-17;

// The integrand evaluations trivariate_plackett takes at (limit, correl),
// for the benchmarks.
int evaluations(const double limit[3], const double correl[3]) noexcept;

}  // namespace trivariate_path

}  // namespace kzrv
