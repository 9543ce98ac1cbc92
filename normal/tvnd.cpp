// The trivariate normal distribution function and its integrand; the
// method and its error are described in tvnd.hpp.
#include "normal/tvnd.hpp"

#include <algorithm>
#include <cmath>

#include "normal/bvnd.hpp"
#include "numeric/gauss_kronrod.hpp"

namespace kzrv {

double trvfnd(double t, const TrivariateHandover& ho) noexcept {
  return bvnd(t * ho.rho21 - ho.b2p, t * ho.rho31 - ho.b3p, ho.rho) * std::exp(-(t * t * 0.5));
}

double tvnd(const double limit[3], const double correl[3], TrivariateHandover& ho) noexcept {
  const double h1 = limit[0], h2 = limit[1], h3 = limit[2];
  ho.rho21 = correl[0];
  ho.rho31 = correl[1];
  double r32 = correl[2];

  double b1, b2, b3;
  const double a1 = std::fabs(h1), a2 = std::fabs(h2), a3 = std::fabs(h3);
  if (a2 >= std::max(a1, a3)) {  // X2 first
    b1 = h2, b2 = h1, b3 = h3;
    ho.rho31 = correl[2];
    r32 = correl[1];
  } else if (a3 >= std::max(a1, a2)) {  // X3 first
    b1 = h3, b2 = h2, b3 = h1;
    ho.rho21 = correl[2];
    r32 = correl[0];
  } else {
    b1 = h1, b2 = h2, b3 = h3;
  }

  const double c = b1, c21 = ho.rho21, c31 = ho.rho31;  // before the reflection
  const bool reflected = b1 > 0.0;
  if (reflected) {
    b1 = -b1;
    ho.rho21 = -ho.rho21;
    ho.rho31 = -ho.rho31;
  }

  double v = 0.0;
  if (b1 > trivariate::lower_end) {
    const double r21 = ho.rho21, r31 = ho.rho31;
    if (std::fabs(r21) == 1.0 || std::fabs(r31) == 1.0)
      return trivariate::coincident(c, b2, b3, c21, c31);
    // (1 - r)(1 + r) keeps the relative accuracy of 1 - r^2 as |r| -> 1.
    const double s21 = std::fabs(r21) < 0.5 ? std::sqrt(1.0 - r21 * r21)
                                            : std::sqrt((1.0 - r21) * (1.0 + r21));
    const double s31 = std::fabs(r31) < 0.5 ? std::sqrt(1.0 - r31 * r31)
                                            : std::sqrt((1.0 - r31) * (1.0 + r31));
    ho.rho = (r32 - r21 * r31) / (s21 * s31);
    ho.b2p = b2 / s21;
    ho.rho21 = r21 / s21;
    ho.b3p = b3 / s31;
    ho.rho31 = r31 / s31;
    const TrivariateHandover& given = ho;
    const auto f = [&given](double t) { return trvfnd(t, given); };
    v = adoned(f, trivariate::lower_end, b1, trivariate::tolerance) / trivariate::sqrt_2pi;
  }
  return reflected ? bvnd(-b2, -b3, r32) - v : v;
}

double tvnd(const double limit[3], const double correl[3]) noexcept {
  TrivariateHandover ho{};
  return tvnd(limit, correl, ho);
}

namespace trivariate {

// Write j for the variable tied to X1 (X2 if |r21| = 1, else X3) with sign
// s = r1j, and k for the other one, with correlation r1k to X1.
//   s = +1: X1 < c and Xj < bj  <=>  X1 < min(c, bj);
//   s = -1: X1 < c and -X1 < bj <=>  -bj < X1 < c,
// so P = P(X1 < min(c, bj), Xk < bk) = L(-min(c, bj), -bk, r1k), or the
// difference of two such lower probabilities of X1 at c and at -bj (0 for
// an empty interval, and never below 0 through rounding).  If also |r1k| = 1, the bivariate probability
// at perfect correlation finishes the reduction exactly.
double coincident(double c, double b2, double b3, double r21, double r31) noexcept {
  const bool x2_tied = std::fabs(r21) == 1.0;
  const double s = x2_tied ? r21 : r31;
  const double bj = x2_tied ? b2 : b3;
  const double bk = x2_tied ? b3 : b2;
  const double r1k = x2_tied ? r31 : r21;
  if (s > 0.0) return bvnd(-std::fmin(c, bj), -bk, r1k);
  if (!(c > -bj)) return 0.0;
  const double p = bvnd(-c, -bk, r1k) - bvnd(bj, -bk, r1k);
  return p > 0.0 ? p : 0.0;
}

}  // namespace trivariate
}  // namespace kzrv
