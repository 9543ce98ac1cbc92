// The upper tail Q(z) = P(X > z) = erfc(z / sqrt 2) / 2 and its logarithm,
// relative-accurate deep in the tail.
//
// erfc itself is relative-accurate in its tail, but its argument is not:
// w = fl(z c), c = fl(1 / sqrt 2), differs from z / sqrt 2 by
//   d = (z c - w) + z (1 / sqrt 2 - c),
// the first part exact by Dekker's product, the second from the constant's
// remainder c_lo.  Since d log erfc(w) / dw = -2 exp(-w^2) / (sqrt(pi)
// erfc(w)) = -(2w + 1/w) (1 + O(w^-4)), a rounded argument alone would
// cost about z^2 eps of relative accuracy (1.5e-13 at z = 37); the first
// order correction erfc(w + d) = erfc(w) (1 - (2w + 1/w) d) removes it for
// w > 1 (below, the factor is under 3 and d under eps w: less than an ulp).
//
// log Q: for z < 0, log1p(-Q(-z)); for 0 <= z < 37, log Q(z) (Q >= 5.7e-300,
// a normal double); beyond, the asymptotic series
//   log Q(z) = -z^2/2 - log z - log sqrt(2 pi)
//              + log(1 + sum_{n=1..8} (-1)^n (2n - 1)!! / z^(2n)),
// whose first omitted term 17!! / z^18 is below 2e-21 at z = 37.
// Measured against mpmath (tests/unit/tails_test.cpp): Q to 2.3e-16
// relative for z in [-40, 37.5], log Q to 1.2e-16 out to z = 1000.
#include "normal/normal_tail.hpp"

#include <cmath>

#include "numeric/error_free.hpp"

namespace kzrv {
namespace {

constexpr double inv_sqrt2 = 0.7071067811865476;
constexpr double inv_sqrt2_lo = -4.8336466567264565e-17;  // 1 / sqrt 2 - inv_sqrt2
constexpr double log_sqrt_2pi = 0.9189385332046728;
constexpr double log_from = 37.0;

}  // namespace

double normal_upper(double z) noexcept {
  const double w = z * inv_sqrt2;
  const double e = 0.5 * std::erfc(w);
  if (!(w > 1.0 && w < 27.5)) return e;  // beyond 27.5 erfc is 0 or subnormal
  const double d = product_error(z, inv_sqrt2, w) + z * inv_sqrt2_lo;
  return e - e * ((2.0 * w + 1.0 / w) * d);
}

double log_normal_upper(double z) noexcept {
  if (z < 0.0) return std::log1p(-normal_upper(-z));
  if (!(z >= log_from)) return std::log(normal_upper(z));  // NaN too
  if (z == HUGE_VAL) return -HUGE_VAL;
  const double u = 1.0 / (z * z);
  // -u + 3u^2 - 15u^3 + ... + 2027025 u^8: the series after its leading 1.
  const double s =
      u * (-1.0 + u * (3.0 + u * (-15.0 + u * (105.0 + u * (-945.0 + u * (10395.0 +
      u * (-135135.0 + u * 2027025.0)))))));
  return -0.5 * z * z - std::log(z) - log_sqrt_2pi + std::log1p(s);
}

}  // namespace kzrv
