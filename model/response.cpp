// Response probability of party B at belief x.
//
// For x != 0 (NaN included):
//   m = x mwb + (1 - x) mvb - mcb
//   v = x^2 + (1 - x)^2 |svvb| + 2 x (1 - x) svwb     (Var w_B = 1)
//   pr = Phi(m / v^0.5)
// At x = 0 (or -0) the answer is a step in the means alone: 1, 0, or 0.5
// when they tie or either is NaN.  This is deliberately not the limit of
// the formula as x -> 0, which would still depend on svvb.
#include "model/response.hpp"

#include <cmath>

#include "normal/phid.hpp"

namespace kzrv {

double response_probability(double x, const Params& p) noexcept {
  if (x == 0.0) {
    if (p.mvb > p.mcb) return 1.0;
    if (p.mvb < p.mcb) return 0.0;
    return 0.5;
  }
  const double m = x * p.mwb + (1.0 - x) * p.mvb - p.mcb;
  const double v = x * x + (1.0 - x) * (1.0 - x) * std::fabs(p.svvb) +
                   2.0 * x * (1.0 - x) * p.svwb;
  return phid(m / std::pow(v, 0.5));
}

}  // namespace kzrv
