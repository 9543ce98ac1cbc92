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

// The search as a stepper that asks for its evaluations one at a time
// (wants, give), so that several searches can be run in step, their
// evaluations made together; newton_bracket below drives one.  The
// sequence of points asked and the answer are the same either way.
template <class Point>
class NewtonBracket {
 public:
  NewtonBracket(double ax, double bx, double tol) noexcept
      : ax_(ax), bx_(bx), tol_(tol), next_(ax) {}

  // The belief to evaluate next, and whether its slope is used (not for
  // the two ends: the iteration starts from their secant); false when the
  // search is done.
  bool wants(double& x, bool& slope) const noexcept {
    x = next_;
    slope = want_ == Want::interior || want_ == Want::refine;
    return want_ != Want::done;
  }

  // f at the belief asked.
  void give(const Point& p) noexcept {
    switch (want_) {
      case Want::end_a:
        pa_ = p;
        want_ = Want::end_b;
        next_ = bx_;
        return;
      case Want::end_b:
        start(p);
        return;
      case Want::refine:
        ++out_.evaluations;
        if (std::fabs(p.residual) <= std::fabs(px_.residual)) {
          out_.x = next_;
          out_.at = p;
        }
        want_ = Want::done;
        return;
      case Want::interior:
        take(p);
        return;
      case Want::done:
        return;
    }
  }

  bool done() const noexcept { return want_ == Want::done; }
  const NewtonSearch<Point>& result() const noexcept { return out_; }

 private:
  enum class Want { end_a, end_b, interior, refine, done };

  void start(const Point& pb) noexcept {
    out_ = NewtonSearch<Point>{bx_, pb, pa_, pb, 2};
    const double fa = pa_.residual, fb = pb.residual;
    if (!((fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0))) {
      if (std::fabs(fb) > std::fabs(fa)) {
        out_.x = ax_;
        out_.at = pa_;
      }
      want_ = Want::done;
      return;
    }
    fb_ = fb;
    ta_ = tol_ >= 0.0 ? 0.5 * tol_ : 0.0;
    tr_ = 0.5 * tol_;
    if (!(tr_ >= newton_rel_floor)) tr_ = newton_rel_floor;
    low_end_ = ax_ < bx_ ? ax_ : bx_;
    // lo: f < 0, hi: f > 0, in either order on the line.
    lo_ = fa < 0.0 ? ax_ : bx_;
    hi_ = fa < 0.0 ? bx_ : ax_;
    plo_ = fa < 0.0 ? pa_ : pb;
    phi_ = fa < 0.0 ? pb : pa_;
    px_ = pa_;
    step_ = step_before_ = INFINITY;
    decide();
  }

  // The step from x (or the first from the ends): the next point asked,
  // or the end of the search.
  void decide() noexcept {
    if (!(out_.evaluations < newton_max_evaluations)) return finish();
    const double tol1 = tr_ * std::fmax(std::fabs(lo_), std::fabs(hi_)) + ta_;
    const double half = 0.5 * hi_ - 0.5 * lo_;
    const double mid = lo_ + half;
    if (std::fabs(half) <= tol1 || mid == lo_ || mid == hi_) return finish();

    double next = mid;
    bool newton = false;
    if (have_x_ && !bisect_next_) {
      double d = -px_.residual / px_.slope;
      if (!have_prev_ && std::isfinite(fb_) && fb_ != px_.residual) {
        // The inverse quadratic through (x, f, f') and (bx, fb).
        const double y1 = px_.residual, dy = fb_ - y1;
        const double c2 = ((bx_ - x_) / dy - 1.0 / px_.slope) / dy;
        const double dq = d + c2 * y1 * y1;
        if (std::isfinite(dq)) d = dq;
      } else if (have_prev_ && fp_ != px_.residual) {
        // The inverse Hermite cubic through (x, f, f') and (xp, fp, sp)
        // at f = 0: Newton's step plus its curvature terms.
        const double y1 = px_.residual, dy = fp_ - y1;
        const double d1 = 1.0 / px_.slope, d0 = 1.0 / sp_;
        const double sec = (xp_ - x_) / dy;
        const double c2 = (sec - d1) / dy;
        const double c3 = (d0 - 2.0 * sec + d1) / (dy * dy);
        const double dh = d + c2 * y1 * y1 - c3 * y1 * y1 * fp_;
        if (std::isfinite(dh)) d = dh;
      }
      const double t = x_ + d;
      if (std::isfinite(d) && between(t, lo_, hi_)) {
        if (std::fabs(d) <= tol1) {
          // The step lands within the tolerance: x + d is the answer,
          // its error about d squared.  It is evaluated so that the
          // answer is a point of f; a step below tol1 / 64 or an ulp of x
          // (x is then well within the tolerance) or one that meets a
          // bracket end leaves x itself.
          out_.x = x_;
          out_.at = px_;
          want_ = Want::done;
          if (std::fabs(d) > newton_refine_above * tol1 &&
              std::fabs(d) > newton_rel_floor * std::fabs(x_) && t != lo_ && t != hi_ &&
              out_.evaluations < newton_max_evaluations) {
            want_ = Want::refine;
            next_ = t;
          }
          return;
        }
        if (std::fabs(d) <= 0.5 * std::fabs(step_before_) && t != lo_ && t != hi_) {
          next = t;
          newton = true;
          step_before_ = step_;
          step_ = d;
        }
      }
    }
    if (!newton && !bisect_next_) {
      const double s = lo_ - plo_.residual * (hi_ - lo_) / (phi_.residual - plo_.residual);
      // The first step may go anywhere inside; later ones keep to the
      // middle half.
      const double quarter = have_x_ ? 0.5 * half : 0.0;
      if (between(s, lo_ + quarter, hi_ - quarter) && s != lo_ + quarter && s != hi_ - quarter)
        next = s;
    }
    if (!newton) {
      step_before_ = step_;
      step_ = next - (have_x_ ? x_ : lo_);
    }
    if (have_x_ && std::isfinite(px_.slope) && px_.slope != 0.0) {
      xp_ = x_;
      fp_ = px_.residual;
      sp_ = px_.slope;
      have_prev_ = true;
    }
    x_ = next_ = next;
    want_ = Want::interior;
  }

  // f at the new point x.
  void take(const Point& p) noexcept {
    px_ = p;
    ++out_.evaluations;
    have_x_ = true;
    bisect_next_ = false;
    const double fx = p.residual;
    if (fx == 0.0) {
      out_.x = x_;
      out_.at = p;
      want_ = Want::done;
      return;
    }
    if (fx < 0.0) {
      lo_ = x_;
      plo_ = p;
    } else if (fx > 0.0) {
      hi_ = x_;
      phi_ = p;
    } else {
      // No sign: the point joins the end on the side of the lower end of
      // the interval, and a bisection follows.
      if ((lo_ - low_end_) * (lo_ - low_end_) <= (hi_ - low_end_) * (hi_ - low_end_)) {
        lo_ = x_;
        plo_ = p;
      } else {
        hi_ = x_;
        phi_ = p;
      }
      bisect_next_ = true;
      have_x_ = false;
      have_prev_ = false;
    }
    decide();
  }

  // Out of evaluations, or the bracket closed: the end with the smaller |f|.
  void finish() noexcept {
    if (std::fabs(phi_.residual) < std::fabs(plo_.residual) || std::isnan(plo_.residual)) {
      out_.x = hi_;
      out_.at = phi_;
    } else {
      out_.x = lo_;
      out_.at = plo_;
    }
    want_ = Want::done;
  }

  double ax_, bx_, tol_;
  double next_;
  Want want_ = Want::end_a;
  NewtonSearch<Point> out_{};
  Point pa_{}, px_{}, plo_{}, phi_{};
  double fb_ = 0.0, ta_ = 0.0, tr_ = 0.0, low_end_ = 0.0;
  double lo_ = 0.0, hi_ = 0.0, step_ = INFINITY, step_before_ = INFINITY;
  bool bisect_next_ = false, have_x_ = false, have_prev_ = false;
  double x_ = 0.0;
  // The interior point before x, with its value and slope.
  double xp_ = 0.0, fp_ = 0.0, sp_ = 0.0;
};

// f_end evaluates the two ends: its points' slopes are never used (the
// iteration starts from the secant of the ends), so it may leave them out.
template <class F, class G>
auto newton_bracket(F&& f, G&& f_end, double ax, double bx, double tol) noexcept
    -> NewtonSearch<decltype(f(ax))> {
  NewtonBracket<decltype(f(ax))> s(ax, bx, tol);
  double x;
  bool slope;
  while (s.wants(x, slope)) s.give(slope ? f(x) : f_end(x));
  return s.result();
}

template <class F>
auto newton_bracket(F&& f, double ax, double bx, double tol) noexcept
    -> NewtonSearch<decltype(f(ax))> {
  return newton_bracket(f, f, ax, bx, tol);
}

}  // namespace kzrv
