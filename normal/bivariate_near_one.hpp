// An enclosure in interval arithmetic of the bivariate upper probability
// L(h, k, rho) = P(X > h, Y > k) for rho near +-1, from the nearest of
// the perfect correlations (normal/bivariate_near_one.cpp).
#pragma once

#include "numeric/interval.hpp"

namespace kzrv::interval {

// L at the point (h, k, rho), 0.4 <= |rho| <= 1 (below 1/2, rho a multiple
// of 2^-53); the whole line for other rho or operands that are not finite.  upper_h, when given, encloses Q(h) =
// 1 - Phi(h) (over an interval that holds h).
Interval upper_probability_near_one(double h, double k, double rho,
                                    const Interval* upper_h = nullptr) noexcept;

}  // namespace kzrv::interval
