// L(h, k, rho) = P(X > h, Y > k) near perfect correlation, from the
// density's integral in rho (dL/drho = phi2(h, k, rho)) started at the
// nearest of rho = +-1, in interval arithmetic.
//
// The exponent of phi2 splits as
//   (h^2 - 2 t h k + k^2) / (2 (1 - t^2)) = (h - k)^2 / (4 (1 - t)) + (h + k)^2 / (4 (1 + t)),
// so with s = 1 - t, d = (h - k)^2 / 4, e = (h + k)^2 / 4,
//   phi2 = C(s) s^(-1/2) e^(-d / s),  C(s) = e^(-e / (2 - s)) / (2 pi sqrt(2 - s)),
// and, eps = 1 - rho,
//   L(h, k, rho) = Q(max(h, k)) - R(d, e, eps),  R = int_0^eps C(s) s^(-1/2) e^(-d/s) ds.
// Near rho = -1 (t = -1 + s, the roles of d and e exchanged, eps = 1 + rho)
//   L(h, k, rho) = max(0, Q(h) - Q(-k)) + R(e, d, eps).
//
// R by C's Taylor series at s = 0 with its remainder proven:
//   C(s) = sum_{j < n} c_j s^j + s^n T,  T = C^(n)(sigma) / n!, sigma in [0, s],
// and C is analytic in the disc |s - sigma| <= p = 7/4 - eps (its one
// singular point is s = 2; sigma <= eps <= 0.6 < p), where |2 - s| >= 1/4, so
// |(2 - s)^(-1/2)| <= 2, and, 1 / (2 - s) lying in the disc with diameter
// [1 / (2 - sigma + p), 1 / (2 - sigma - p)], |e^(-e / (2 - s))| <= e^(-e / 3.75):
// by Cauchy's estimate
//   |T| <= B p^-n,  B = e^(-e / 3.75) / pi,
// and as the weight s^(n - 1/2) e^(-d/s) is positive,
//   R in sum_{j < n} c_j I_j + [-B, B] p^-n I_n,  I_j = int_0^eps s^(j - 1/2) e^(-d/s) ds.
// The coefficients from (2 - s)^2 C' = (1 - e - s / 2) C:
//   c_0 = e^(-e/2) / (2 pi sqrt 2),
//   c_(j+1) = ((4 j + 1 - e) c_j - (j - 1/2) c_(j-1)) / (4 (j + 1));
// the coefficients fall like 2^-j (C's radius is 2), the widths the
// roundings add grow at most like 1.21^j against them, so with eps^j both
// fall.  With a = d / eps and u = eps / s,
//   I_j = eps^(j + 1/2) E_(j + 3/2)(a),  E_p(a) = int_1^inf u^-p e^(-a u) du,
//   E_(p+1)(a) = (e^(-a) - a E_p(a)) / p        (by parts),
//   E_(3/2)(a) = 2 sqrt(2 pi) (phi(z) - z Q(z)),  z = sqrt(2 a),
// phi(z) - z Q(z) also held between phi(z) (1/z^2 - 3/z^4) and phi(z) / z^2
// (the alternating bounds of Q's asymptotic series, every z > 0), which
// decides where the closed form cancels; 0 <= E_(p+1)(a) <= E_p(a).  The
// recurrence multiplies the error of E_p by a / p: where a is large the
// terms it reaches carry e^(-a) = e^(-d / eps), and their share of R and of
// L is as small.
// The series stops when B p^-n eps^(n + 1/2) E_(n+3/2) is below 2^-56 of R
// or of the enclosure's width from the roundings (n ~ 14 at eps = 0.1,
// 30 at 0.4, for e <= 2), or at n = 96.  Relative to L the enclosure is
// some 2^-47 wide for 0.6 <= rho < 1 and h, k of a few units, wider where
// Q(max(h, k)) - R cancels (h = k deep in the upper tail: L / Q(h) small);
// towards -1 some 2^-44, and wider where L is tiny (both h and k large).
// Measured against mpmath at 50 digits (tests/reference/gen_interval_enclosures.py):
// every enclosure holds the exact value.
#include "normal/bivariate_near_one.hpp"

#include <cmath>

#include "normal/phi_enclosure.hpp"

namespace kzrv::interval {
namespace {

constexpr double sqrt_2pi = 2.5066282746310002;  // sqrt(2 pi) = 2.50662827463100050...
constexpr double inv_pi = 0.31830988618379069;   // 1 / pi = 0.318309886183790671...
constexpr double inv_sqrt_2pi = 0.39894228040143268;  // 1 / sqrt(2 pi) = 0.398942280401432678...
constexpr double inv_2pi_sqrt2 = 0.11253953951963826;  // 1 / (2 pi sqrt 2) = 0.112539539519638...
constexpr int max_terms = 96;

Interval pt(double x) noexcept { return Interval::point(x); }
Interval widened(double c) noexcept { return Interval{down(c), up(c)}; }

// R(d, e, eps) of the head, 0 < eps <= 0.6.
Interval remainder(Interval d, Interval e, double eps) noexcept {
  if (eps == 0.0) return pt(0.0);  // perfect correlation
  if (!(eps > 0.0 && eps <= 0.6)) return Interval::whole();
  const Interval a = d / pt(eps);
  const Interval z = sqrt(scale(a, 1));
  // phi(z) = e^(-a) / sqrt(2 pi), z^2 = 2 a.
  const Interval ea = exp(-a);
  const Interval density = ea * widened(inv_sqrt_2pi);
  // phi(z) - z Q(z), closed form and asymptotic bounds.
  Interval f = nonnegative(density - z * normal_upper(z));
  if (z.lo > 0.0) {
    const Interval iz2 = pt(1.0) / sqr(z);
    const Interval asym = Interval{(density * (iz2 - pt(3.0) * sqr(iz2))).lo, (density * iz2).hi};
    f = meet(f, nonnegative(asym));
  }
  Interval E = scale(widened(sqrt_2pi) * f, 1);  // E_(3/2)(a)
  Interval c_prev = pt(0.0), c = exp(-scale(e, -1)) * widened(inv_2pi_sqrt2);
  const double bound = up(exp(-(e / pt(3.75))).hi * up(inv_pi));
  const double inv_p = up(1.0 / down(1.75 - eps));
  Interval power = pt(1.0);  // eps^j
  double inv_p_power = 1.0;  // >= p^-j
  Interval sum = pt(0.0);
  double rest = 0.0;
  for (int j = 0; j < max_terms; ++j) {
    sum = sum + c * power * E;
    // E_(j + 5/2) and eps^(j+1), then c_(j+1).
    const Interval next = nonnegative((ea - a * E) / pt(j + 1.5));
    E = meet(next, Interval{0.0, E.hi});
    power = power * pt(eps);
    const Interval c_next = (pt(4.0 * j + 1.0) - e) * c - pt(j - 0.5) * c_prev;
    c_prev = c;
    c = c_next / pt(4.0 * (j + 1));
    inv_p_power = up(inv_p_power * inv_p);
    rest = up(up(bound * inv_p_power) * up(power.hi * E.hi));
    if (rest <= sum.lo * 0x1p-56 || rest <= sum.width() * 0x1p-4) break;
  }
  return nonnegative(sqrt(pt(eps)) * (sum + Interval{-rest, rest}));
}

}  // namespace

Interval upper_probability_near_one(double h, double k, double rho,
                                    const Interval* upper_h) noexcept {
  if (!std::isfinite(h) || !std::isfinite(k) ||
      !(std::fabs(rho) >= 0.4 && std::fabs(rho) <= 1.0))
    return Interval::whole();
  const Interval H = pt(h), K = pt(k);
  const Interval d = scale(sqr(H - K), -2), e = scale(sqr(H + K), -2);
  // eps = 1 -+ rho, exact for 1/2 <= |rho| <= 1 and below for rho on 2^-53's
  // grid (otherwise not enclosed here).
  const double eps = rho > 0.0 ? 1.0 - rho : 1.0 + rho;
  if ((rho > 0.0 ? 1.0 - eps : eps - 1.0) != rho) return Interval::whole();
  Interval L;
  const Interval qh = upper_h != nullptr ? *upper_h : normal_upper(H);
  if (rho > 0.0) {
    L = (h >= k ? qh : normal_upper(K)) - remainder(d, e, eps);
  } else {
    const Interval base = -k > h ? nonnegative(qh - normal_upper(-K)) : pt(0.0);
    L = base + remainder(e, d, eps);
  }
  if (!L.finite()) return Interval::whole();
  return Interval{std::fmax(L.lo, 0.0), std::fmin(L.hi, 1.0)};
}

}  // namespace kzrv::interval
