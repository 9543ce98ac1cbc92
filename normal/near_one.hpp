// The expansion of L(h, k, r) = P(X > h, Y > k) about perfect correlation,
// shared by bvnd and bivariate_rational for |r| near 1.
//
// With k and hk taken with the sign of r (k -> -k, hk -> -hk for r < 0),
// a^2 = 1 - r^2, b^2 = (h - k)^2, c = (4 - hk) / 8, d = (12 - hk) / 16,
// the difference from the value at perfect correlation is -t / (2 pi) with
// t the sum of two closed terms,
//   a exp(-(b^2 / a^2 + hk) / 2) (1 - c (b^2 - a^2)(1 - d b^2 / 5) / 3 + c d a^4 / 5)
//   - sqrt(2 pi) exp(-hk / 2) P(X > b / a) b (1 - c b^2 (1 - d b^2 / 5) / 3),
// each dropped when its exponent is at or below `cut`, and an integral
// over [0, a] that each method takes with its own rule.  The closed terms
// are computed here with the method's exponential and its univariate tail
// upper(z) = P(X > z); the same operations in the same order for both.
#pragma once

#include <cmath>

namespace kzrv::bivariate {

// The double nearest sqrt(2 pi); sqrt(2 pi rounded) would be one ulp smaller.
inline constexpr double near_one_sqrt_2pi = 2.5066282746310007;

struct NearOne {
  double as, a, bs, c, d;  // a^2, a, b^2, c, d as above
  double t;                // the closed terms
};

// For |r| < 1, with k and hk already of the sign of r.
template <class Exp, class Upper>
[[gnu::always_inline]] inline NearOne near_one_terms(double h, double k, double hk, double r,
                                                     double cut, Exp exp, Upper upper) noexcept {
  const double as = (1.0 - r) * (1.0 + r);
  const double a = std::sqrt(as);
  const double bs = (h - k) * (h - k);
  const double c = (4.0 - hk) * 0.125;
  const double d = (12.0 - hk) * 0.0625;
  double t = 0.0;
  const double q0 = -(bs / as + hk) * 0.5;
  if (q0 > cut)
    t = a * exp(q0) * (1.0 - c * (bs - as) * (1.0 - d * bs / 5.0) / 3.0 + c * d * as * as / 5.0);
  if (hk > cut) {
    const double b = std::sqrt(bs);
    t = t - near_one_sqrt_2pi * exp(-hk * 0.5) * upper(b / a) * b *
                (1.0 - c * bs * (1.0 - d * bs / 5.0) / 3.0);
  }
  return NearOne{as, a, bs, c, d, t};
}

}  // namespace kzrv::bivariate
