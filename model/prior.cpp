// Prior of case f, P(w_A > a_A) = Phi((mwa - maa) / sd(w_A - a_A)).
//
// Var(w_A - a_A) = 1 + swwa - 2 sawa, the 1 being the fixed variance of a_A.
// The model takes square roots as the power 0.5: pow(x, 0.5) and sqrt(x)
// differ at -0 and -inf, and the model is defined with the power.
#include "model/prior.hpp"

#include <cmath>

#include "normal/phid.hpp"

namespace kzrv {

double pf_prior(const Params& p) noexcept {
  const double d = 1.0 + p.swwa - 2.0 * p.sawa;
  const double s = std::pow(d, 0.5);
  return phid((p.mwa - p.maa) / s);
}

}  // namespace kzrv
