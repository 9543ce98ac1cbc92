// Rigorous enclosures of the bivariate upper probability
//   L(h, k, rho) = P(X > h, Y > k),  X, Y standard normal, corr rho,
// and of its partials
//   dL/dk   = -phi(k) Phi((rho k - h) / sqrt(1 - rho^2))
//   dL/drho =  phi2(h, k, rho)
//           =  exp(-(h^2 - 2 rho h k + k^2) / (2 (1 - rho^2))) / (2 pi sqrt(1 - rho^2)),
// each valid for every (h, k, rho) in the given balls.
#pragma once

#include <arb.h>

#include <cstdint>

namespace kzrv::certified {

// L on the balls h, k, rho, to about `goal` bits relative to L (its tails
// included; goal <= prec - 8).  Where rho is not proven inside (-1, 1), the
// crude [0, min(Phi(-h), Phi(-k))].  Adds to `work` the integrand's
// evaluations, each weighted by its precision in 64-bit words.
void upper_probability(arb_t out, const arb_t h, const arb_t k, const arb_t rho, slong goal,
                       slong prec, std::int64_t& work) noexcept;

// dL/dk and dL/drho on the balls (indeterminate where rho may reach +-1).
void upper_partials(arb_t dk, arb_t drho, const arb_t h, const arb_t k, const arb_t rho,
                    slong prec) noexcept;

}  // namespace kzrv::certified
