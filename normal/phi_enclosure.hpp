// Enclosures in interval arithmetic (numeric/interval.hpp) of exp, of the
// standard normal density phi and of its distribution function Phi: each
// result holds the exact value for every point of the operand.
#pragma once

#include "numeric/interval.hpp"

namespace kzrv::interval {

// exp over x (monotone: the ends' enclosures).
Interval exp(Interval x) noexcept;

// phi(z) = exp(-z^2 / 2) / sqrt(2 pi) over z.
Interval normal_density(Interval z) noexcept;

// Phi over z (monotone: the ends' enclosures); tight relative to Phi,
// however deep its lower tail.
Interval normal_cdf(Interval z) noexcept;

// 1 - Phi(z) = Phi(-z) over z, tight relative to 1 - Phi.
inline Interval normal_upper(Interval z) noexcept { return normal_cdf(-z); }

}  // namespace kzrv::interval
