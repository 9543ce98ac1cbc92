#pragma once

namespace kzrv {

// Bivariate upper probability P(X > h, Y > k) for standard normal X and Y
// with correlation r, refined method (absolute error about 1e-15).
double bvnd(double h, double k, double r) noexcept;

}  // namespace kzrv
