// The trivariate normal distribution function and its integrand; the
// method and its error are described in tvnd.hpp.
#include "normal/tvnd.hpp"

#include <cmath>

#include "normal/bvnd.hpp"

namespace kzrv {

double trvfnd(double t, const TrivariateHandover& ho) noexcept {
  return bvnd(t * ho.rho21 - ho.b2p, t * ho.rho31 - ho.b3p, ho.rho) * std::exp(-(t * t * 0.5));
}

double tvnd(const double limit[3], const double correl[3], TrivariateHandover& ho) noexcept {
  auto f = [&ho](double t) { return trvfnd(t, ho); };
  return tvnd_with(limit, correl, ho, f);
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
