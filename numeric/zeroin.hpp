// zeroin: a zero of f between ax and bx by Brent's method.
//
// The routine keeps a bracket [b, c] with f(b) and f(c) of opposite signs
// and |f(b)| <= |f(c)|; a is the previous b.  Each iteration proposes a
// secant step (when a = c) or an inverse quadratic step through (a, b, c),
// and takes it only if it lands inside the first three quarters of the
// bracket seen from b and is smaller than half the step before last;
// otherwise it bisects.  A step smaller than tol1 is replaced by tol1
// towards c, so every evaluation moves b.  The iteration stops when
//
//   |c - b| / 2 <= tol1 = tr * max(|b|, |c|) + ta,
//   ta = abstol / 2,   tr = max(reltol / 2, 2^-51),
//
// or when f(b) is exactly 0; the result is then within 2 tol1 of a sign
// change of f (or a zero of it).  Bisection halves the bracket, and the
// step-size test forces a bisection at least every other iteration unless
// the steps shrink geometrically, so the number of evaluations is bounded
// by about the square of log2(|bx - ax| / tol1).  The floor 2^-51 on tr
// makes tol1 at least two units in the last place of the larger end, so a
// step of tol1 always changes b.
//
// Ends that do not bracket a sign change (a zero at an end included) give
// the end with the smaller |f| (ties: bx) after the two first evaluations.
// f is evaluated at ax, at bx, then once per iteration, each time with the
// routine's own variable; each value travels with its point.  All tests are
// made in their positive form, so a NaN value of f never counts as a sign
// change, a rotation or an acceptable interpolation: a NaN end becomes the
// fixed far end c towards which the iteration bisects.
//
// Tolerances are made harmless before use.  A NaN or negative abstol is
// taken as 0: either would make tol1 NaN or negative, and the stopping
// test could never hold.  An iteration whose half bracket or tol1 is NaN
// returns b at once: that happens only for an end that is NaN (or two
// equal infinite ends), or for reltol = +inf with both ends zero
// (inf * 0), cases in which the iteration could never stop.  A +inf
// abstol or reltol otherwise stops the iteration at its first test.
// Half the bracket is formed as 0.5 (c - b) except where c - b overflows
// (finite ends near +-DBL_MAX of opposite signs): there the halves are
// taken first, which keeps every step inside the ends.
#pragma once

#include <algorithm>
#include <cmath>

namespace kzrv {

inline constexpr double zeroin_rel_floor = 4.440892098500626e-16;  // 2^-51

template <class F>
double zeroin(F&& f, double ax, double bx, double abstol, double reltol) noexcept {
  double a = ax;
  double b = bx;
  double fa = f(a);
  double fb = f(b);
  if ((fa >= 0.0 && fb >= 0.0) || (fa <= 0.0 && fb <= 0.0))
    return std::fabs(fb) > std::fabs(fa) ? ax : bx;

  const double ta = abstol >= 0.0 ? 0.5 * abstol : 0.0;
  double tr = 0.5 * reltol;
  if (tr < zeroin_rel_floor || tr != tr) tr = zeroin_rel_floor;

  double c, fc, d, e;
  for (;;) {
    // A new bracket [b, a].
    c = a;
    fc = fa;
    d = b - a;
    e = d;
    for (;;) {
      if (std::fabs(fc) < std::fabs(fb)) {
        a = b;
        b = c;
        c = a;
        fa = fb;
        fb = fc;
        fc = fa;
      }
      const double tol1 = tr * std::max(std::fabs(b), std::fabs(c)) + ta;
      double xm = 0.5 * (c - b);
      // Finite ends of opposite signs near the top of the range overflow
      // c - b; halving each first gives the same half bracket without it
      // (halving is exact there), so b stays between the ends.
      if (std::isinf(xm) && std::isfinite(b) && std::isfinite(c)) xm = 0.5 * c - 0.5 * b;
      if (std::fabs(xm) <= tol1 || fb == 0.0) return b;
      if (xm != xm || tol1 != tol1) return b;

      if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
        double p, q;
        if (a == c) {
          const double s = fb / fc;
          p = (c - b) * s;
          q = 1.0 - s;
        } else {
          q = fa / fc;
          const double r = fb / fc;
          const double s = fb / fa;
          p = s * ((c - b) * q * (q - r) - (b - a) * (r - 1.0));
          q = (q - 1.0) * (r - 1.0) * (s - 1.0);
        }
        if (p > 0.0) q = -q;
        p = std::fabs(p);
        if (2.0 * p < 3.0 * xm * q - std::fabs(tol1 * q) && p < std::fabs(0.5 * e * q)) {
          e = d;
          d = p / q;
        } else {
          d = xm;
          e = xm;
        }
      } else {
        d = xm;
        e = xm;
      }

      a = b;
      fa = fb;
      if (std::fabs(d) > tol1)
        b = b + d;
      else
        b = b + std::copysign(std::fabs(tol1), xm);
      fb = f(b);
      // A new bracket when f(b) has the sign of f(c).  The signs are
      // compared, not multiplied: fc / |fc| is NaN for an infinite fc,
      // which would keep a bracket whose far end is no longer one.
      if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) break;
    }
  }
}

}  // namespace kzrv
