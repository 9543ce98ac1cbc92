// f = (a + b t) / sqrt(p),  p = c0 + 2 c1 t + c2 t^2:
//
//   f' = (b p - (a + b t) p' / 2) / p^(3/2) = N(t) / p^(3/2),
//   N(t) = (b c0 - a c1) + (b c1 - a c2) t,
//
// the t^2 terms cancelling, so N is linear: f has at most one turning
// point, t* = -N0 / N1, and is monotone on either side of it.  Over T:
// where N(T) keeps its sign f lies between its end values; else, with t*
// enclosed in Ts (N1 of one sign), f(T) lies in the hull of f at the ends
// and of f over Ts and T's overlap, which is narrow, so the naive form is
// tight there.
// N(T) = N0 + N1 T has T once, so its enclosure is tight, and f' is
// N(T) / (P sqrt P) with P the range of p.
//
// p over T: where p' / 2 = c1 + c2 T keeps its sign, between its end
// values; else by the exact expansion about r near the vertex,
//   p(T) = p(r) + 2 (c1 + c2 r) (T - r) + c2 (T - r)^2,
// whose middle term is small and whose square has T once.
//
// The naive form (a + b T) / sqrt(p(T)) with T in four places loses the
// sign of p over a wide T (its lower end can dip to 0 and f' to the
// whole line) where the exact f' is bounded; these forms do not.
#include "numeric/linear_over_root_quadratic.hpp"

#include <cmath>

namespace kzrv::interval {
namespace {

Interval pt(double x) noexcept { return Interval::point(x); }

Interval quadratic(const LinearOverRootQuadratic& g, Interval t) noexcept {
  return g.c0 + t * (scale(g.c1, 1) + g.c2 * t);
}

Interval naive(const LinearOverRootQuadratic& g, Interval t, Interval p) noexcept {
  return (g.a + g.b * t) / sqrt(p);
}

Interval at(const LinearOverRootQuadratic& g, double t) noexcept {
  const Interval T = pt(t), p = quadratic(g, T);
  return p.positive() ? naive(g, T, p) : Interval::whole();
}

}  // namespace

Interval quadratic_over(const LinearOverRootQuadratic& g, double t0, double t1) noexcept {
  const Interval T{t0, t1};
  const Interval half_slope = g.c1 + g.c2 * T;
  if (!half_slope.holds_zero()) return hull(quadratic(g, pt(t0)), quadratic(g, pt(t1)));
  double r = -(0.5 * (g.c1.lo + g.c1.hi)) / (0.5 * (g.c2.lo + g.c2.hi));
  if (!(r >= t0 && r <= t1)) r = t0 + 0.5 * (t1 - t0);
  const Interval R = pt(r), d = T - R;
  return quadratic(g, R) + scale((g.c1 + g.c2 * R) * d, 1) + g.c2 * sqr(d);
}

RatioRange ratio_over(const LinearOverRootQuadratic& g, double t0, double t1) noexcept {
  const Interval T{t0, t1};
  const Interval P = quadratic_over(g, t0, t1);
  if (!P.positive()) return RatioRange{Interval::whole(), Interval::whole()};
  const Interval N0 = g.b * g.c0 - g.a * g.c1, N1 = g.b * g.c1 - g.a * g.c2;
  const Interval N = N0 + N1 * T;
  const Interval df = N / (P * sqrt(P));
  Interval f = hull(at(g, t0), at(g, t1));
  if (N.holds_zero()) {
    const Interval turn = -N0 / N1;  // whole where N1 may vanish
    const double lo = turn.lo > t0 ? turn.lo : t0, hi = turn.hi < t1 ? turn.hi : t1;
    // With t* outside T (lo > hi), N keeps its sign on T after all.
    if (!turn.finite()) {
      f = naive(g, T, P);
    } else if (lo <= hi) {
      f = hull(f, naive(g, Interval{lo, hi}, quadratic_over(g, lo, hi)));
    }
  }
  return RatioRange{f, df};
}

}  // namespace kzrv::interval
