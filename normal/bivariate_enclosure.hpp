// Enclosures in interval arithmetic of the bivariate upper probability
//   L(h, k, rho) = P(X > h, Y > k),  X, Y standard normal with correlation rho,
// and of its partials
//   dL/dk   = -phi(k) Phi((rho k - h) / sqrt(1 - rho^2)),
//   dL/drho =  exp(-(h^2 - 2 rho h k + k^2) / (2 (1 - rho^2))) / (2 pi sqrt(1 - rho^2)),
// each holding the exact value for every point of the operands.
#pragma once

#include "numeric/interval.hpp"

namespace kzrv::interval {

// Q(h) = 1 - Phi(h) and phi(h) over h, for the many L of one h.
struct Margin {
  Interval upper, density;
};
Margin margin(Interval h) noexcept;

// L over h, k, rho (meant for narrow operands), given h's margin; the
// whole line, which is not finite(), outside the regimes enclosed here
// (rho holding points beyond +-0.995 and points within +-0.6).
Interval upper_probability(Interval h, Interval k, Interval rho, const Margin& of_h) noexcept;
inline Interval upper_probability(Interval h, Interval k, Interval rho) noexcept {
  return upper_probability(h, k, rho, margin(h));
}

struct UpperPartials {
  Interval dk, drho;  // whole where rho may reach +-1
};
UpperPartials upper_partials(Interval h, Interval k, Interval rho) noexcept;

}  // namespace kzrv::interval
