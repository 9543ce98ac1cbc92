// Phi(z), the standard normal distribution function.
//
// With b = |z| the upper tail p = Phi(-b) is computed in three ranges and
// reflected by the sign of z:
//   b > 37             p = 0 (Phi(-37) ~ 5.7e-300; beyond, the tail is
//                      below the smallest normal double's neighbourhood)
//   b < 7.071067811865475
//                      p = exp(-b^2/2) P(b)/Q(b), Hart's rational
//                      approximation 5666, degree 6 over degree 7
//   otherwise          p = exp(-b^2/2) / (sqrt(2 pi) D(b)), D the
//                      continued fraction b + 1/(b + 2/(b + 3/(b + 4/(b + 0.65))))
// Absolute error below phid_abs_error = 3e-16 everywhere (accuracy.hpp);
// the relative error of the lower tail is below 5e-14 for |z| <= 3 and
// grows to about 9e-9 beyond, where the rational approximation near its
// split and the four-term continued fraction control the absolute error
// only (phid_rel_error_tail = 1.5e-8).  Q0 = 2 P0 exactly, so p(0) = 0.5 exactly.  Both tails
// share the same p: Phi(z) + Phi(-z) = 1 up to the rounding of 1 - p.
// NaN fails every comparison, runs through the tail range and comes out NaN.
#include "normal/phid.hpp"

#include <cmath>

namespace kzrv {
namespace {

constexpr double cutoff = phid_tail_cutoff;
constexpr double split = phid_split;
constexpr double sqrt_2pi = 2.5066282746310007;

constexpr double P0 = 220.2068679123761;
constexpr double P1 = 221.2135961699311;
constexpr double P2 = 112.0792914978709;
constexpr double P3 = 33.912866078383;
constexpr double P4 = 6.37396220353165;
constexpr double P5 = 0.7003830644436881;
constexpr double P6 = 0.03526249659989109;

constexpr double Q0 = 440.4137358247522;
constexpr double Q1 = 793.8265125199484;
constexpr double Q2 = 637.3336333788311;
constexpr double Q3 = 296.5642487796737;
constexpr double Q4 = 86.78073220294608;
constexpr double Q5 = 16.06417757920695;
constexpr double Q6 = 1.755667163182642;
constexpr double Q7 = 0.08838834764831845;

}  // namespace

double phid(double z) noexcept {
  const double b = std::fabs(z);
  if (b > cutoff) return z > 0.0 ? 1.0 : 0.0;

  // The exponential is taken before the range is chosen, in both ranges.
  const double e = std::exp(-(b * b * 0.5));
  double p;
  if (b < split) {
    const double num = (((((P6 * b + P5) * b + P4) * b + P3) * b + P2) * b + P1) * b + P0;
    const double den =
        ((((((Q7 * b + Q6) * b + Q5) * b + Q4) * b + Q3) * b + Q2) * b + Q1) * b + Q0;
    p = e * num / den;
  } else {
    double t = b + 4.0 / (b + 0.65);
    t = b + 3.0 / t;
    t = b + 2.0 / t;
    const double d = b + 1.0 / t;
    p = e / (sqrt_2pi * d);
  }
  return z > 0.0 ? 1.0 - p : p;
}

}  // namespace kzrv
