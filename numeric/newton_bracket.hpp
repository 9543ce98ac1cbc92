// A zero of f on [ax, bx] by Newton's method safeguarded by a bracket.
//
// f(x) returns a point with f's value (.residual) and its derivative
// (.slope).  The ends are evaluated first, ax then bx.  Ends that do not
// bracket a sign change (a zero at an end included, and a NaN at either
// end) give the end with the smaller |f| (ties: bx), exactly as zeroin
// does; the search never starts without a bracket.
//
// With f(lo) < 0 < f(hi) the iteration keeps the bracket [lo, hi] and
// moves one point x, whose value and slope it knows:
//   - the Newton step x - f(x) / f'(x) is taken when it lands strictly
//     inside the bracket and is at most half the step before the last one
//     (so accepted steps shrink at least geometrically);
//   - otherwise the secant of the bracket ends is taken when it lies in
//     the middle half of the bracket, and the midpoint when it does not,
//     so a step that is not Newton's removes at least a quarter of the
//     bracket;
// and every new point replaces the end of its sign.  The search ends at a
// point where f is exactly 0; at x + d when the Newton step d proposed
// from x stays in the bracket and is at most tol1 (x + d is evaluated, one
// evaluation more, and its error is then about d^2; x itself is kept when
// |d| <= tol1 / 64 or below an ulp of x, its error then about |d|, well
// within the tolerance, when x + d is an end of the bracket, or when
// |f(x + d)| > |f(x)|, a sign that f is not smooth there); or, when the
// bracket has shrunk to 2 tol1 or to two adjacent doubles, at the end
// with the smaller |f|.
//   tol1 = tr max(|lo|, |hi|) + ta,   ta = tol / 2,   tr = max(tol / 2, 2^-52),
// the one tolerance serving as the absolute and the relative part.
//
// A NaN value inside the bracket carries no sign; it is taken as lying on
// the side of the lower end of the interval (the model's NaN values, a
// party that never acts, sit at low beliefs), and the next step is a
// bisection.  At most max_evaluations evaluations are made (the geometric
// shrinking above needs far fewer for any tol >= 0); the last point's end
// of the bracket is returned then.
#pragma once

#include <cmath>

namespace kzrv {

inline constexpr double newton_rel_floor = 2.220446049250313e-16;  // 2^-52
inline constexpr int newton_max_evaluations = 200;
// A last Newton step within the tolerance tol1 is taken and evaluated when
// it exceeds this fraction of tol1.
inline constexpr double newton_refine_above = 1.0 / 64.0;

// u in the closed interval of the ends v and w, in either order (compared,
// not multiplied: products of small differences underflow).
inline bool between(double u, double v, double w) noexcept {
  return v <= w ? (u >= v && u <= w) : (u >= w && u <= v);
}

template <class Point>
struct NewtonSearch {
  double x;        // the answer: a point at which f was evaluated
  Point at;        // f there
  Point fa, fb;    // f at ax and at bx
  int evaluations;
};

// f_end evaluates the two ends: its points' slopes are never used (the
// iteration starts from the secant of the ends), so it may leave them out.
template <class F, class G>
auto newton_bracket(F&& f, G&& f_end, double ax, double bx, double tol) noexcept
    -> NewtonSearch<decltype(f(ax))> {
  using Point = decltype(f(ax));
  const Point pa = f_end(ax);
  const Point pb = f_end(bx);
  NewtonSearch<Point> out{bx, pb, pa, pb, 2};
  const double fa = pa.residual, fb = pb.residual;
  if (!((fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0))) {
    if (std::fabs(fb) > std::fabs(fa)) {
      out.x = ax;
      out.at = pa;
    }
    return out;
  }

  const double ta = tol >= 0.0 ? 0.5 * tol : 0.0;
  double tr = 0.5 * tol;
  if (!(tr >= newton_rel_floor)) tr = newton_rel_floor;
  const double low_end = ax < bx ? ax : bx;

  // lo: f < 0, hi: f > 0, in either order on the line.
  double lo = fa < 0.0 ? ax : bx, hi = fa < 0.0 ? bx : ax;
  Point plo = fa < 0.0 ? pa : pb, phi = fa < 0.0 ? pb : pa;
  double step = INFINITY, step_before = INFINITY;
  bool bisect_next = false;
  double x = 0.0;
  Point px = pa;
  bool have_x = false;
  // The interior point before x, with its value and slope.
  double xp = 0.0, fp = 0.0, sp = 0.0;
  bool have_prev = false;

  while (out.evaluations < newton_max_evaluations) {
    const double tol1 = tr * std::fmax(std::fabs(lo), std::fabs(hi)) + ta;
    const double half = 0.5 * hi - 0.5 * lo;
    const double mid = lo + half;
    if (std::fabs(half) <= tol1 || mid == lo || mid == hi) break;

    double next = mid;
    bool newton = false;
    if (have_x && !bisect_next) {
      double d = -px.residual / px.slope;
      if (!have_prev && std::isfinite(fb) && fb != px.residual) {
        // The inverse quadratic through (x, f, f') and (bx, fb).
        const double y1 = px.residual, dy = fb - y1;
        const double c2 = ((bx - x) / dy - 1.0 / px.slope) / dy;
        const double dq = d + c2 * y1 * y1;
        if (std::isfinite(dq)) d = dq;
      } else if (have_prev && fp != px.residual) {
        // The inverse Hermite cubic through (x, f, f') and (xp, fp, sp)
        // at f = 0: Newton's step plus its curvature terms.
        const double y1 = px.residual, dy = fp - y1;
        const double d1 = 1.0 / px.slope, d0 = 1.0 / sp;
        const double sec = (xp - x) / dy;
        const double c2 = (sec - d1) / dy;
        const double c3 = (d0 - 2.0 * sec + d1) / (dy * dy);
        const double dh = d + c2 * y1 * y1 - c3 * y1 * y1 * fp;
        if (std::isfinite(dh)) d = dh;
      }
      const double t = x + d;
      if (std::isfinite(d) && between(t, lo, hi)) {
        if (std::fabs(d) <= tol1) {
          // The step lands within the tolerance: x + d is the answer,
          // its error about d squared.  It is evaluated so that the
          // answer is a point of f; a step below tol1 / 64 or an ulp of x
          // (x is then well within the tolerance) or one that meets a
          // bracket end leaves x itself.
          out.x = x;
          out.at = px;
          if (std::fabs(d) > newton_refine_above * tol1 &&
              std::fabs(d) > newton_rel_floor * std::fabs(x) && t != lo && t != hi &&
              out.evaluations < newton_max_evaluations) {
            const Point pt = f(t);
            ++out.evaluations;
            if (std::fabs(pt.residual) <= std::fabs(px.residual)) {
              out.x = t;
              out.at = pt;
            }
          }
          return out;
        }
        if (std::fabs(d) <= 0.5 * std::fabs(step_before) && t != lo && t != hi) {
          next = t;
          newton = true;
          step_before = step;
          step = d;
        }
      }
    }
    if (!newton && !bisect_next) {
      const double s = lo - plo.residual * (hi - lo) / (phi.residual - plo.residual);
      // The first step may go anywhere inside; later ones keep to the
      // middle half.
      const double quarter = have_x ? 0.5 * half : 0.0;
      if (between(s, lo + quarter, hi - quarter) && s != lo + quarter && s != hi - quarter)
        next = s;
    }
    if (!newton) {
      step_before = step;
      step = next - (have_x ? x : lo);
    }

    if (have_x && std::isfinite(px.slope) && px.slope != 0.0) {
      xp = x;
      fp = px.residual;
      sp = px.slope;
      have_prev = true;
    }
    x = next;
    px = f(x);
    ++out.evaluations;
    have_x = true;
    bisect_next = false;
    const double fx = px.residual;
    if (fx == 0.0) {
      out.x = x;
      out.at = px;
      return out;
    }
    if (fx < 0.0) {
      lo = x;
      plo = px;
    } else if (fx > 0.0) {
      hi = x;
      phi = px;
    } else {
      // No sign: the point joins the end on the side of the lower end of
      // the interval, and a bisection follows.
      if ((lo - low_end) * (lo - low_end) <= (hi - low_end) * (hi - low_end)) {
        lo = x;
        plo = px;
      } else {
        hi = x;
        phi = px;
      }
      bisect_next = true;
      have_x = false;
      have_prev = false;
    }
  }
  if (std::fabs(phi.residual) < std::fabs(plo.residual) || std::isnan(plo.residual)) {
    out.x = hi;
    out.at = phi;
  } else {
    out.x = lo;
    out.at = plo;
  }
  return out;
}

template <class F>
auto newton_bracket(F&& f, double ax, double bx, double tol) noexcept
    -> NewtonSearch<decltype(f(ax))> {
  return newton_bracket(f, f, ax, bx, tol);
}

}  // namespace kzrv
