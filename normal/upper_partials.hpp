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

// dL/dk and dL/dr alone (dh is left 0), for a first limit that is held
// fixed: the same values as upper_partials at about two thirds of the cost.
UpperPartials upper_partials_kr(double h, double k, double r) noexcept;

}  // namespace kzrv
