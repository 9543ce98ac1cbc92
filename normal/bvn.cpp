// L(h, k, r) = P(X > h, Y > k), X and Y standard normal with correlation r,
// by five-point Gauss-Legendre quadrature in two forms:
//
//   |r| < 0.8   the arcsine form (Drezner-Wesolowsky)
//                 L = Phi(-h) Phi(-k)
//                   + 1/(2 pi) int_0^asin r exp(-(h^2 + k^2 - 2hk sin t) / (2 cos^2 t)) dt,
//               with t = (1 + x) asin(r)/2 over the nodes x of [-1, 1].
//   |r| >= 0.8  for r < 0 the reflection k -> -k (then hk -> -hk); with
//               a^2 = 1 - r^2, b^2 = (h - k)^2, c = (4 - hk)/8 the
//               correction relative to perfect correlation is
//                 B = -T / (2 pi),
//                 T = a exp(-(b^2/a^2 + hk)/2) (1 - c (b^2 - a^2)/3)
//                   - sqrt(2 pi) exp(-hk/2) Phi(-b/a) b (1 - c b^2/3)
//                   + int_0^a [exp(-b^2/(2x^2) - hk/(1 + sqrt(1 - x^2))) / sqrt(1 - x^2)
//                              - exp(-(b^2/x^2 + hk)/2) (1 + c x^2)] dx,
//               the first two terms the asymptotic part, the integral done
//               by the five-point rule on [0, a].  Then
//                 r > 0:  L = B + Phi(-max(h, k))
//                 r < 0:  L = max(0, Phi(-h) - Phi(k)) - B.
//               For |r| >= 1, B = 0: the values at perfect correlation.
//               A NaN correlation falls through every test and gives B = 0.
//
// Nodes and weights are the five-point rule rounded to seven decimals and
// used as stored (the weights sum to 2 + 1e-7), with 6.283185 for 2 pi and
// 2.506628213357537 for sqrt(2 pi).  Absolute error is a few 1e-8 over most
// of the range; the arcsine form reaches about 1.3e-7 just below |r| = 0.8
// (bvn_abs_error = 1.5e-7, accuracy.hpp),
// so the result jumps by up to about 1e-7 across the switch.  The terms
// below exp(-100) are dropped (hk <= -100, and per node).  The only clamp is
// the max(0, .) on the difference of the two Phi values.
//
// Infinite limits, and finite ones so far out that the formulas overflow
// into NaN, take the limit values of bivariate_limits.hpp.  At perfect
// correlation a NaN limit gives NaN whichever of the two it is.
#include "normal/bvn.hpp"

#include <cmath>

#include "normal/bivariate_limits.hpp"
#include "normal/phid.hpp"

namespace kzrv {
namespace {

constexpr double x[5] = {-0.9061798, -0.5384693, 0.0, 0.5384693, 0.9061798};
constexpr double w[5] = {0.2369269, 0.4786287, 0.5688889, 0.4786287, 0.2369269};

constexpr double twopi = 6.283185;
constexpr double sqrt_twopi = 2.506628213357537;
constexpr double switch_r = bvn_arcsine_below;
constexpr double cut = -100.0;

// The quadrature for finite limits.  Two pieces depend on h alone, h^2
// and Phi(-h): hh and phid_mh supply them (a value or a call), so that a
// caller holding h fixed over many k and r does the same operations once.
template <class HH, class PhiMinusH>
inline double five_point(double h, double k, double r, HH hh, PhiMinusH phid_mh) noexcept {
  double hk = h * k;

  if (std::fabs(r) < switch_r) {
    const double hs = (hh() + k * k) * 0.5;
    const double asr = std::asin(r) * 0.5;
    // The sines, then the exponentials: independent calls side by side.
    double e[5];
    for (int i = 0; i < 5; ++i) {
      const double sn = std::sin((1.0 + x[i]) * asr);
      e[i] = (sn * hk - hs) / (1.0 - sn * sn);
    }
    for (int i = 0; i < 5; ++i) e[i] = std::exp(e[i]);
    double s = 0.0;
    for (int i = 0; i < 5; ++i) s = s + w[i] * e[i];
    return asr * s / twopi + phid_mh() * phid(-k);
  }

  if (r < 0.0) {
    k = -k;
    hk = -hk;
  }

  double bc = 0.0;
  if (std::fabs(r) < 1.0) {
    const double as = (1.0 - r) * (1.0 + r);
    const double a = std::sqrt(as);
    const double bs = (h - k) * (h - k);
    const double c = (4.0 - hk) * 0.125;
    double t = a * std::exp(-(bs / as + hk) * 0.5) * (1.0 - c * (bs - as) / 3.0);
    if (hk > cut) {
      const double b = std::sqrt(bs);
      t = t - sqrt_twopi * std::exp(-0.5 * hk) * phid(-b / a) * b * (1.0 - c * bs / 3.0);
    }
    const double a2 = a * 0.5;
    for (int i = 0; i < 5; ++i) {
      const double xi = (1.0 + x[i]) * a2;
      const double xs = xi * xi;
      const double rs = std::sqrt(1.0 - xs);
      const double q = -(bs / xs + hk) * 0.5;
      if (q > cut)
        t = t + a2 * w[i] *
                    (std::exp(-bs / (2.0 * xs) - hk / (1.0 + rs)) / rs -
                     std::exp(q) * (1.0 + c * xs));
    }
    bc = -t / twopi;
  }

  // phid(-max(h, k)), max taking k when h < k or k is NaN (a NaN h gives
  // NaN through phid(-h)), so that a NaN of either limit gives NaN.
  if (r > 0.0) return bc + (h < k || std::isnan(k) ? phid(-k) : phid_mh());
  if (r < 0.0) {
    const double d = phid_mh() - phid(-k);
    return d >= 0.0 ? d - bc : 0.0 - bc;
  }
  return bc;
}

}  // namespace

using bivariate::infinite_limit;
using bivariate::unless_overflowed;

double bvn(double h, double k, double r) noexcept {
  if (std::isinf(h) || std::isinf(k)) return infinite_limit(h, k);
  return unless_overflowed(five_point(h, k, r, [h] { return h * h; }, [h] { return phid(-h); }),
                           h, k);
}

BvnLimit prepare_bvn_limit(double h) noexcept { return BvnLimit{h, h * h, phid(-h)}; }

double bvn(const BvnLimit& h, double k, double r) noexcept {
  if (std::isinf(h.h) || std::isinf(k)) return infinite_limit(h.h, k);
  return unless_overflowed(
      five_point(h.h, k, r, [&h] { return h.hh; }, [&h] { return h.phid_mh; }), h.h, k);
}

}  // namespace kzrv
