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
// R, exactly: C(s) = C(0) + s C'(sigma) for some sigma in [0, s], so
//   R in C(0) I_0 + C'([0, eps]) I_1,  I_j = int_0^eps s^(j - 1/2) e^(-d/s) ds,
// C' = C (1 / (2 (2 - s)) - e / (2 - s)^2) enclosed over [0, eps]; no
// truncation, the enclosure's width is that of C' over [0, eps] times I_1,
// some eps^2 (1 + e)^2 of R.  In closed form, z = sqrt(2 d / eps):
//   I_0 = 2 sqrt(2 pi eps) (phi(z) - z Q(z)),
//   I_1 = (2/3) (eps^(3/2) e^(-z^2/2) - d I_0)      (by parts),
// with phi(z) - z Q(z) also held between phi(z) (1/z^2 - 3/z^4) and
// phi(z) / z^2 (the alternating bounds of Q's asymptotic series, every
// z > 0), which decides where the closed form cancels, and 0 <= I_1 <= eps I_0.
// Measured against mpmath at 50 digits (tests/reference/gen_interval_enclosures.py):
// every enclosure holds the exact value.
#include "normal/bivariate_near_one.hpp"

#include <cmath>

#include "normal/phi_enclosure.hpp"

namespace kzrv::interval {
namespace {

constexpr double sqrt_2pi_lo = 2.5066282746310002;  // sqrt(2 pi) = 2.50662827463100050...
constexpr double inv_2pi = 0.15915494309189535;      // 1 / (2 pi) = 0.159154943091895335...

Interval pt(double x) noexcept { return Interval::point(x); }

// R(d, e, eps) of the head.
Interval remainder(Interval d, Interval e, Interval eps) noexcept {
  if (eps.hi == 0.0) return pt(0.0);  // perfect correlation
  if (!(eps.lo > 0.0)) return Interval::whole();
  const Interval root = sqrt(eps);
  const Interval z = sqrt(scale(d, 1) / eps);
  const Interval density = normal_density(z);
  Interval f = nonnegative(density - z * normal_upper(z));
  if (z.lo > 0.0) {
    const Interval iz2 = pt(1.0) / sqr(z);
    const Interval asym = Interval{(density * (iz2 - pt(3.0) * sqr(iz2))).lo, (density * iz2).hi};
    f = meet(f, nonnegative(asym));
  }
  const Interval sqrt_2pi{down(sqrt_2pi_lo), up(sqrt_2pi_lo)};
  const Interval i0 = scale(sqrt_2pi * root * f, 1);
  Interval i1 = (eps * root * exp(-scale(sqr(z), -1)) - d * i0) * Interval{down(2.0 / 3.0), up(2.0 / 3.0)};
  i1 = meet(nonnegative(i1), Interval{0.0, (eps * i0).hi});
  // C and C' over s in [0, eps], w = 2 - s.
  const Interval inv_2pi_e{down(inv_2pi), up(inv_2pi)};
  const Interval w0 = pt(2.0), w = pt(2.0) - Interval{0.0, eps.hi};
  const Interval c0 = exp(-(e / w0)) * inv_2pi_e / sqrt(w0);
  const Interval c = exp(-(e / w)) * inv_2pi_e / sqrt(w);
  const Interval dc = c * (pt(1.0) / scale(w, 1) - e / sqr(w));
  return nonnegative(c0 * i0 + dc * i1);
}

}  // namespace

Interval upper_probability_near_one(double h, double k, double rho) noexcept {
  if (!std::isfinite(h) || !std::isfinite(k) || !(std::fabs(rho) >= 0.5 && std::fabs(rho) <= 1.0))
    return Interval::whole();
  const Interval H = pt(h), K = pt(k);
  const Interval d = scale(sqr(H - K), -2), e = scale(sqr(H + K), -2);
  // eps = 1 -+ rho is a double (exact for 1/2 <= |rho| <= 1).
  Interval L;
  if (rho > 0.0) {
    L = normal_upper(pt(std::fmax(h, k))) - remainder(d, e, pt(1.0 - rho));
  } else {
    const Interval base = -k > h ? nonnegative(normal_upper(H) - normal_upper(-K)) : pt(0.0);
    L = base + remainder(e, d, pt(1.0 + rho));
  }
  if (!L.finite()) return Interval::whole();
  return Interval{std::fmax(L.lo, 0.0), std::fmin(L.hi, 1.0)};
}

}  // namespace kzrv::interval
