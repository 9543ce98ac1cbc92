// Response probability of party B at belief x.
//
// For x != 0 (NaN included):
//   m = x mwb + (1 - x) mvb - mcb
//   v = x^2 + (1 - x)^2 |svvb| + 2 x (1 - x) svwb     (Var w_B = 1)
//   pr = Phi(m / v^0.5)
// with m as model/weighted_mean.hpp forms it (as written where that is
// accurate, by differences where the means are large against sd).
// At x = 0 (or -0) the answer is a step in the means alone: 1, 0, or 0.5
// when they tie or either is NaN.  This is deliberately not the limit of
// the formula as x -> 0, which would still depend on svvb.
//
// pr is exactly 0 in the model only at that step, or where v = 0 and
// m < 0.  Phi underflows below about -38, so pr = 0 in doubles also where
// the model's pr is positive; response_underflows tells the two apart.
#include "model/response.hpp"

#include <cmath>

#include "model/weighted_mean.hpp"
#include "normal/phid.hpp"

namespace kzrv {
namespace {

inline double response_variance(double x, const Params& p) noexcept {
  return x * x + (1.0 - x) * (1.0 - x) * std::fabs(p.svvb) + 2.0 * x * (1.0 - x) * p.svwb;
}

}  // namespace

double response_probability(double x, const Params& p) noexcept {
  if (x == 0.0) {
    if (p.mvb > p.mcb) return 1.0;
    if (p.mvb < p.mcb) return 0.0;
    return 0.5;
  }
  const double v = response_variance(x, p);
  const double sd = std::pow(v, 0.5);
  const double m = legacy_mean(x, p.mwb, 1.0 - x, p.mvb, p.mcb, sd);
  return phid(m / sd);
}

bool response_underflows(double x, const Params& p) noexcept {
  if (!(x != 0.0) || !std::isfinite(x)) return false;
  // A variance below the smallest double (x^2 for x below 1e-154 with
  // svvb = svwb = 0) is still a variance: v / x^2 = 1 + u^2 |svvb| +
  // 2 u svwb, u = (1 - x) / x, is then 1 (u^2 0 is inf 0: NaN, counted).
  const double v = response_variance(x, p);
  const double u = (1.0 - x) / x;
  const double v_over_x2 = 1.0 + u * u * std::fabs(p.svvb) + 2.0 * u * p.svwb;
  return v > 0.0 || !(v_over_x2 <= 0.0);
}

}  // namespace kzrv
