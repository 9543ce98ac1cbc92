#pragma once

namespace kzrv {

// Standard normal distribution function Phi(z) = P(Z <= z).
double phid(double z) noexcept;

// Beyond this |z| the tail Phi(-|z|) is taken as 0 (Phi(-37) ~ 5.7e-300).
inline constexpr double phid_tail_cutoff = 37.0;

// Below this |z| the rational approximation, from it on the continued
// fraction: one unit in the last place below the double nearest 10/sqrt(2),
// a constant in its own right, not a computed sqrt(50).
inline constexpr double phid_split = 7.071067811865475;

}  // namespace kzrv
