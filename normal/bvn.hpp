#pragma once

namespace kzrv {

// Bivariate upper probability L(h, k, r) = P(X > h, Y > k) for standard
// normal X, Y with correlation r, by the five-point method (absolute error
// of the order of 1e-8, at most about 1.3e-7 just below |r| = 0.8).
double bvn(double h, double k, double r) noexcept;

}  // namespace kzrv
