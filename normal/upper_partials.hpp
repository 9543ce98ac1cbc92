#pragma once

namespace kzrv {

// The partial derivatives of L(h, k, r) = P(X > h, Y > k), X and Y
// standard normal with correlation r.
struct UpperPartials {
  double dh;  // dL/dh
  double dk;  // dL/dk
  double dr;  // dL/dr, the bivariate density phi2(h, k; r)
};

UpperPartials upper_partials(double h, double k, double r) noexcept;

}  // namespace kzrv
