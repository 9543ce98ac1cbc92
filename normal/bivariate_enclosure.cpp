// L(h, k, rho) by the tetrachoric series, in interval arithmetic:
//
//   L = Q(h) Q(k) + sum_{n >= 1} rho^n / n! phi(h) He_(n-1)(h) phi(k) He_(n-1)(k),
//
// Q = 1 - Phi, He the probabilists' Hermite polynomials (He_0 = 1,
// He_1 = x, He_(n+1) = x He_n - n He_(n-1)): the density
// phi2(x, y) = phi(x) phi(y) sum_n rho^n / n! He_n(x) He_n(y) integrated over
// x > h, y > k, with int_h^inf phi He_n = phi(h) He_(n-1)(h); the
// polynomials are carried as He_n / sqrt(n!), which stay bounded.
//
// Truncation, proven: Cramer's inequality |He_m(x)| <= c sqrt(m!) e^(x^2/4),
// c = 1.086435, bounds the n-th term by
//   c^2 / (2 pi) e^(-(h^2 + k^2) / 4) |rho|^n / n,
// so the terms past N sum to at most
//   0.188 e^(-(h^2 + k^2) / 4) |rho|^(N+1) / ((N + 1) (1 - |rho|)),
// which is added to the enclosure as an error, whatever N the loop stops
// at (when that bound falls below 2^-56 of L's lower end or 1/16 of the
// enclosure's width from the roundings, or at N = 8000).
// The series holds for |rho| <= 0.995 (N ~ 55 terms at 0.5, 340 at 0.9,
// 1800 at 0.98 for 2^-56), but the interval recurrence of the polynomials
// wraps (its widths grow like e^(2 |x| sqrt n)): 1e-12 to 1e-1 of L wide
// at 0.9 to 0.995.  So with every point of rho on one side past +-0.6, L
// is enclosed from the nearest perfect correlation (normal/
// bivariate_near_one.cpp, its bound in its head: some 2^-48 of L), the
// series takes the correlations within +-0.6 and the operands that
// straddle +-0.6 up to +-0.995, and the rest is the whole line (the caller
// decides otherwise); where the series' enclosure is wider than 2^-40 of
// L (it cancels in the joint tails) and rho is past +-0.4, it is met with
// the expansion about the perfect correlation (as tight as 1e-11 of L
// there where the series is 1e-8 to 1e-4).  Relative to L the series' enclosure is as wide as
// the terms' roundings make it: some 2^-50 where L is not small against
// e^(-(h^2 + k^2) / 4), wider in the joint upper tails (h, k both large),
// where the series cancels.  Measured against mpmath at 50 digits
// (tests/reference/gen_interval_enclosures.py): every enclosure holds the
// exact value.
//
// The partials are their closed forms over the intervals.
#include "normal/bivariate_enclosure.hpp"

#include <cmath>

#include "normal/bivariate_near_one.hpp"
#include "normal/phi_enclosure.hpp"

namespace kzrv::interval {
namespace {

constexpr double max_rho = 0.995;
constexpr double near_one = 0.6;  // every point of rho past it: from the perfect correlation
constexpr double near_enough = 0.4;  // past it, also where the series cancels
constexpr int max_terms = 8000;
constexpr double cramer = 0.188;  // c^2 / (2 pi), c = 1.086435, rounded up
constexpr double inv_2pi = 0.15915494309189535;
constexpr double two_pi_up = 6.2831853071795872;  // 2 pi = 6.28318530717958648..., rounded up

Interval widened(double c) noexcept { return Interval{down(c), up(c)}; }

// rho moved to 2^-53's grid below 1/2 (down or up), where 1 -+ rho is
// then a double; L rises in rho, so a corner moved outward stays a bound.
double on_grid(double rho, bool upward) noexcept {
  if (std::fabs(rho) >= 0.5) return rho;
  const double t = rho * 0x1p53;
  return (upward ? std::ceil(t) : std::floor(t)) * 0x1p-53;
}

}  // namespace

Margin margin(Interval h) noexcept { return Margin{normal_upper(h), normal_density(h)}; }

Interval upper_probability(Interval h, Interval k, Interval rho, const Margin& of_h) noexcept {
  const double r = std::fmax(std::fabs(rho.lo), std::fabs(rho.hi));
  if (!h.finite() || !k.finite() || !(r <= 1.0)) return Interval::whole();
  if (rho.lo > near_one || rho.hi < -near_one) {
    // Near +-1 the expansion about the perfect correlation, at the
    // corners: L falls in h and in k and rises in rho.
    const Interval low = upper_probability_near_one(h.hi, k.hi, rho.lo, &of_h.upper);
    const Interval high = upper_probability_near_one(h.lo, k.lo, rho.hi, &of_h.upper);
    if (!low.finite() || !high.finite()) return Interval::whole();
    return Interval{low.lo, high.hi};
  }
  if (!(r <= max_rho)) return Interval::whole();
  const Interval base = of_h.upper * normal_upper(k);
  const Interval ph = of_h.density, pk = normal_density(k);
  // e^(-(h^2 + k^2) / 4) = sqrt(2 pi phi(h) phi(k)), for the truncation bound.
  const double envelope = up(std::sqrt(up(up(ph.hi * pk.hi) * two_pi_up)));
  // g_n = He_n / sqrt(n!), bounded by c e^(x^2/4):
  //   g_(n+1) = (x g_n - sqrt(n) g_(n-1)) / sqrt(n + 1),
  // and the n-th term is rho^n / n g_(n-1)(h) g_(n-1)(k).
  Interval gh0 = Interval::point(1.0), gh1 = h, gk0 = Interval::point(1.0), gk1 = k;
  Interval power = ph * pk;  // rho^n phi(h) phi(k), from n = 1 on
  Interval sum = Interval::point(0.0);
  Interval root = Interval::point(1.0);  // sqrt(n)
  double bound = r;                      // >= |rho|^(n+1) after term n
  double tail = 0.0;
  for (int n = 1; n <= max_terms; ++n) {
    power = power * rho;
    sum = sum + power / Interval::point(n) * (gh0 * gk0);
    const Interval next_root = sqrt(Interval::point(n + 1.0));
    const Interval nh = (h * gh1 - root * gh0) / next_root;
    const Interval nk = (k * gk1 - root * gk0) / next_root;
    root = next_root;
    gh0 = gh1;
    gh1 = nh;
    gk0 = gk1;
    gk1 = nk;
    bound = up(bound * r);
    tail = up(up(cramer * envelope) * bound / down(static_cast<double>(n + 1) * down(1.0 - r)));
    const Interval value = base + sum;
    if (tail <= value.lo * 0x1p-56 || tail <= value.width() * 0x1p-4) break;
  }
  Interval value = base + sum + Interval{-tail, tail};
  value = Interval{std::fmax(value.lo, 0.0), value.hi};
  // Where the series cancelled (the joint tails) and rho is past +-0.4,
  // the expansion about the perfect correlation, met with it.
  if (!(value.width() <= value.lo * 0x1p-40) &&
      (rho.lo >= near_enough || rho.hi <= -near_enough)) {
    const Interval low =
        upper_probability_near_one(h.hi, k.hi, on_grid(rho.lo, false), &of_h.upper);
    const Interval high =
        upper_probability_near_one(h.lo, k.lo, on_grid(rho.hi, true), &of_h.upper);
    if (low.finite() && high.finite()) value = meet(value, Interval{low.lo, high.hi});
  }
  return value;
}

UpperPartials upper_partials(Interval h, Interval k, Interval rho) noexcept {
  const Interval one_m = Interval::point(1.0) - sqr(rho);
  if (!one_m.positive()) return UpperPartials{Interval::whole(), Interval::whole()};
  const Interval s = sqrt(one_m);
  const Interval dk = -(normal_density(k) * normal_cdf((rho * k - h) / s));
  // The exponent's numerator h^2 - 2 rho h k + k^2 is >= 0 for |rho| < 1;
  // its enclosure may dip below.
  const Interval q = nonnegative(sqr(h) + sqr(k) - scale(rho * h * k, 1));
  const Interval drho = exp(-scale(q / one_m, -1)) * widened(inv_2pi) / s;
  return UpperPartials{dk, drho};
}

}  // namespace kzrv::interval
