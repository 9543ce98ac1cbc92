#pragma once

namespace kzrv {

// Standard normal distribution function Phi(z) = P(Z <= z).
double phid(double z) noexcept;

}  // namespace kzrv
