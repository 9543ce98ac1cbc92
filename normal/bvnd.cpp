// L(h, k, r) = P(X > h, Y > k), X and Y standard normal with correlation r.
//
// |r| < 0.925, the arcsine form (Drezner and Wesolowsky):
//   L = Phi(-h) Phi(-k)
//     + 1/(2 pi) int_0^asin(r) exp(-(h^2 + k^2 - 2 h k sin t) / (2 cos^2 t)) dt,
// by Gauss-Legendre with 6, 12 or 20 points as |r| grows (the integrand
// steepens towards the end of the range as cos t -> 0).  With
// t = asin(r) (1 + u) / 2 the factor of the substitution times 1/(2 pi) is
// asin(r) / (4 pi).
//
// 0.925 <= |r| < 1: for r < 0 the problem is reflected to k' = -k and |r|
// (L(h, k, r) = Phi(-h) - L(h, k', -r)).  With a^2 = 1 - r^2 the distance
// from perfect correlation is -1/(2 pi) times the integral over x in [0, a] of
//   exp(-((h - k')^2 / x^2 + h k') / 2) exp(-h k' (1 - r_x) / (2 (1 + r_x))) / r_x,
// r_x = sqrt(1 - x^2).  Expanding the second factor to second order in x^2,
// with c = (4 - hk)/8 and d = (12 - hk)/16, gives terms that integrate in
// closed form (the exp(q0) term and the Phi(-b/a) term); the 20-point rule
// integrates only the remainder, which is small and smooth.  Each of the
// three parts is skipped when its exponent is -100 or less (a contribution
// below exp(-100) ~ 4e-44).  The value at perfect correlation is
// Phi(-max(h, k)) for r > 0 and max(0, Phi(-h) - Phi(k)) for r < 0.
//
// |r| >= 1: the value at perfect correlation of the same sign.
//
// Absolute error below bvnd_abs_error = 3e-16 (accuracy.hpp) in every
// regime, as measured against high-precision values of the exact
// probability; the two sides of each switch
// of rule or form agree to a few 1e-16.  The error is absolute: where the
// value is far smaller than the terms it is assembled from (deep tails at
// negative r) few or no digits of it are significant.
//
// A correlation that is not a number gives 0.  Infinite limits, and finite
// ones so far out that the formulas overflow into NaN, take the limit
// values of bivariate_limits.hpp.  NaN limits are not checked.
#include "normal/bvnd.hpp"

#include <cmath>

#include "normal/bivariate_limits.hpp"
#include "normal/near_one.hpp"
#include "normal/phid.hpp"

namespace kzrv {
namespace {

constexpr double four_pi = 12.566370614359172;
constexpr double two_pi = 6.283185307179586;
constexpr double cut = -100.0;
// Each stored node is used first mirrored (s = -1), then as it stands.
constexpr double signs[2] = {-1.0, 1.0};

// Gauss-Legendre nodes on [-1, 1], negative half only, ascending, with
// their weights; column n holds the rule of 6, 12 and 20 points, the unused
// tail of the shorter columns is zero.  Entries are 16-digit decimals and
// are used as they stand.
constexpr double x[3][10] = {
    {-0.9324695142031522, -0.6612093864662647, -0.238619186083197, 0, 0, 0, 0, 0, 0, 0},
    {-0.9815606342467191, -0.904117256370475, -0.769902674194305, -0.5873179542866171,
     -0.3678314989981802, -0.1252334085114692, 0, 0, 0, 0},
    {-0.9931285991850949, -0.9639719272779138, -0.912234428251326, -0.8391169718222188,
     -0.7463319064601508, -0.636053680726515, -0.5108670019508271, -0.3737060887154196,
     -0.2277858511416451, -0.07652652113349732}};
constexpr double w[3][10] = {
    {0.1713244923791705, 0.3607615730481384, 0.4679139345726904, 0, 0, 0, 0, 0, 0, 0},
    {0.04717533638651177, 0.1069393259953183, 0.1600783285433464, 0.2031674267230659,
     0.2334925365383547, 0.2491470458134029, 0, 0, 0, 0},
    {0.01761400713915212, 0.04060142980038694, 0.06267204833410905, 0.08327674157670475,
     0.1019301198172404, 0.1181945319615184, 0.1316886384491766, 0.1420961093183821,
     0.1491729864726037, 0.1527533871307259}};

}  // namespace

// The three regimes, for finite limits; phid_mh() gives Phi(-h).
template <class PhiMinusH>
static double refined(double h, double k, double r, PhiMinusH phid_mh) noexcept {
  const double ar = std::fabs(r);
  int n, lg;
  if (ar < bvnd_six_points_below) {
    n = 0, lg = 3;
  } else if (ar < bvnd_twelve_points_below) {
    n = 1, lg = 6;
  } else {
    n = 2, lg = 10;
  }
  double hk = h * k;

  if (ar < bvnd_arcsine_below) {
    const double hs = (h * h + k * k) * 0.5;
    const double asr = std::asin(r);
    // The sines, then the exponentials, then the sum in node order: the
    // same operations, with independent calls side by side.
    double e[20];
    for (int i = 0; i < lg; ++i) {
      for (int j = 0; j < 2; ++j) {
        const double sn = std::sin(asr * (signs[j] * x[n][i] + 1.0) * 0.5);
        e[2 * i + j] = (sn * hk - hs) / (1.0 - sn * sn);
      }
    }
    for (int i = 0; i < 2 * lg; ++i) e[i] = std::exp(e[i]);
    double sum = 0.0;
    for (int i = 0; i < lg; ++i) {
      sum = sum + w[n][i] * e[2 * i];
      sum = sum + w[n][i] * e[2 * i + 1];
    }
    return asr * sum / four_pi + phid_mh() * phid(-k);
  }

  if (r < 0.0) {
    k = -k;
    hk = -hk;
  }
  double bcorr = 0.0;
  if (ar < 1.0) {
    const bivariate::NearOne n1 = bivariate::near_one_terms(
        h, k, hk, r, cut, [](double z) { return std::exp(z); }, bivariate::phid_upper);
    const double a = n1.a, bs = n1.bs, c = n1.c, d = n1.d;
    double t = n1.t;
    const double a2 = a * 0.5;
    for (int i = 0; i < 10; ++i) {
      for (const double s : signs) {
        const double xm = a2 * (1.0 + s * x[2][i]);
        const double xs = xm * xm;
        const double rs = std::sqrt(1.0 - xs);
        const double q = -(bs / xs + hk) * 0.5;
        if (q > cut)
          t = t + a2 * w[2][i] * std::exp(q) *
                      (std::exp(-hk * (1.0 - rs) / (2.0 * (1.0 + rs))) / rs - (1.0 + c * xs * (1.0 + d * xs)));
      }
    }
    bcorr = -t / two_pi;
  }

  // Phi(-max(h, k)), a NaN h kept.
  if (r > 0.0) return bcorr + (std::isnan(h) || h > k ? phid_mh() : phid(-k));
  if (r < 0.0) {
    const double diff = phid_mh() - phid(-k);
    return diff >= 0.0 ? diff - bcorr : 0.0 - bcorr;
  }
  return bcorr;
}

// bvnd with Phi(-h) from phid_mh().
template <class PhiMinusH>
static double bvnd_with(double h, double k, double r, PhiMinusH phid_mh) noexcept {
  if (std::isinf(h) || std::isinf(k)) [[unlikely]]
    return bivariate::infinite_limit(h, k);
  return bivariate::unless_overflowed(refined(h, k, r, phid_mh), h, k);
}

double bvnd(double h, double k, double r) noexcept {
  return bvnd_with(h, k, r, [h] { return phid(-h); });
}

BvndLimit prepare_bvnd_limit(double h) noexcept { return BvndLimit{h, phid(-h)}; }

double bvnd(const BvndLimit& h, double k, double r) noexcept {
  return bvnd_with(h.h, k, r, [&h] { return h.phid_mh; });
}

}  // namespace kzrv
