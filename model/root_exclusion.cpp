// Exclusion by bisection with interval Newton, in float64 intervals.
//
// An interval X = [lo, hi] is dropped when the enclosure of r over it
// excludes 0; given to interval Newton when r'(X) excludes 0: with m the
// midpoint, N = m - r(m) / r'(X); N disjoint from X proves no root, N in
// the interior of X proves exactly one (r strictly monotone on X), and
// X := X n N is repeated until the root is held (root_is_held) or a step
// shrinks X by less than 0.7; otherwise X is split at its midpoint
// (geometrically where its ends differ by 2^20 or it starts at 0, so that
// roots near 0 are reached in a few steps a decade).  Depth first, left
// half first: the stack grows by one entry a level, and some 60 levels
// take [0, 2^-1022] down to the subnormals (2^20 a step) and 80 more any
// interval of ratio below 2^20 down to adjacent doubles, so 512 entries
// are never reached (reaching them would be undecided, not a wrong answer).
#include "model/root_exclusion.hpp"

#include <cmath>

namespace kzrv {
namespace {

constexpr int stack_size = 512;

double split(double a, double b) noexcept {
  double s;
  if (a == 0.0) {
    s = b > 0x1p-10 ? 0.5 * b : b * 0x1p-20;
    if (s == 0.0) s = 0x1p-1074;
  } else if (b > a * 0x1p20) {
    s = std::sqrt(a) * std::sqrt(b);
  } else {
    s = a + 0.5 * (b - a);
  }
  return s > a && s < b ? s : std::nan("");
}

}  // namespace

NewtonOutcome interval_newton(const ResidualBounds& r, double a, double b,
                              std::int64_t max_steps) noexcept {
  NewtonOutcome out{NewtonOutcome::undecided, a, b, false, 0};
  for (int it = 0; it < 80 && out.steps < max_steps; ++it) {
    ++out.steps;
    const double lo = out.lo, hi = out.hi, m = lo + 0.5 * (hi - lo);
    const ResidualPoint v = r.at(m);
    if (!v.known) break;
    const ResidualRange e = r.over(lo, hi, m, v);
    if (!e.smooth || e.dr.holds_zero()) break;
    const interval::Interval n = interval::Interval::point(m) - v.r / e.dr;
    if (!n.finite()) break;
    if (n.hi < lo || n.lo > hi) {
      out.status = NewtonOutcome::none;
      return out;
    }
    if (n.lo > lo && n.hi < hi) out.proven = true;
    out.lo = std::fmax(lo, n.lo);
    out.hi = std::fmin(hi, n.hi);
    if (out.proven && root_is_held(out.lo, out.hi)) {
      out.status = NewtonOutcome::simple;
      return out;
    }
    if (!(out.hi - out.lo < 0.7 * (hi - lo))) break;
  }
  return out;
}

Exclusion exclude_roots(const Params& p, double a, double b, std::int64_t max_intervals,
                        double* lo, double* hi, std::int32_t room) noexcept {
  Exclusion out{Exclusion::excluded, 0};
  const ResidualBounds r(p);
  if (!r.applies() || !(0.0 <= a && a <= b && b <= 1.0)) return Exclusion{Exclusion::undecided, 0};
  double stack[stack_size][2];
  int top = 0;
  stack[top][0] = a;
  stack[top][1] = b;
  ++top;
  std::int64_t spent = 0;
  while (top > 0) {
    --top;
    const double x = stack[top][0], y = stack[top][1];
    if (spent >= max_intervals) return Exclusion{Exclusion::undecided, out.count};
    ++spent;
    const double s = x < y ? split(x, y) : x;
    const ResidualPoint v = r.at(s);
    if (!v.known) return Exclusion{Exclusion::undecided, out.count};
    const ResidualRange e = r.over(x, y, s, v);
    if (e.no_root) continue;
    if (e.smooth && !e.dr.holds_zero()) {
      const NewtonOutcome n = interval_newton(r, x, y, max_intervals - spent);
      spent += n.steps;
      if (n.status == NewtonOutcome::none) continue;
      if (n.status == NewtonOutcome::simple) {
        if (out.count < room) {
          lo[out.count] = n.lo;
          hi[out.count] = n.hi;
        }
        ++out.count;
        out.status = Exclusion::roots;
        continue;
      }
    }
    if (std::isnan(s) || x == y || top + 2 > stack_size)
      return Exclusion{Exclusion::undecided, out.count};
    // The right half below the left one: the left is examined first.
    stack[top][0] = s;
    stack[top][1] = y;
    stack[top + 1][0] = x;
    stack[top + 1][1] = s;
    top += 2;
  }
  return out;
}

}  // namespace kzrv
