// The stretch between the window's end t and the end of the interval is
// proven free of roots by bisection, each piece enclosed by the
// mean-value form anchored at its end on the side of the root:
//   r(P) in r(e) + r'(P) (P - e),   e the end of P nearer t.
// Below a root where r is increasing (the common case: r(lo) < 0 and r
// rising to its first root) that form keeps the sign of r(e) on the whole
// piece however small |r(e)| is, so the piece next to the root, where
// |r(t)| is only about w |dr/dx|, is decided as soon as r' is enclosed
// with its sign; a midpoint-anchored piece there would need |r(m)| above
// its half-width times |r'|.  A set with one equilibrium and r' clear of 0
// below it is decided by the first piece: the whole stretch at once, two
// enclosures (r at t, r over the stretch).  A piece that is not decided is
// split; the split point's enclosure anchors the part away from the root,
// the other part keeps its anchor, so a split costs one point enclosure
// and each piece one range.  The split leaves 2/5 of the piece on the
// root's side (split below), except on a piece from about 0
// ([a, b] with b <= 2^-10 and a < 2^-20 b) where it is
// 2^-20 b, so that the stretch above the smallest beliefs (where r is about
// r(0+)) is reached in a few pieces: at about 2^-10 the piece from the
// smallest beliefs is one range, and a stretch of many octaves is not
// split octave by octave.
//
// The window's end t is x - w (x + w for the highest), where the method's
// root x is within w of the model's; where the enclosure of r(t) still
// holds 0, t moves out once, by four times the width of that enclosure
// over |dr/dx|.  Nothing is concluded from a piece left undecided: a point
// not enclosed, or the budget spent, leaves the proof undone.
#include "model/no_root_beyond.hpp"

#include <cmath>

namespace kzrv {
namespace {

constexpr int stack_size = 96;

// down: the root lies above the piece.  The part next to the root gets
// 2/5 of the piece, the far part 3/5: next to the root r is small and is
// decided only where r' keeps its sign, away from it |r| is larger and a
// wider piece is decided (on the seeded sets this spends about 3% fewer
// enclosures than halving).
double split(double a, double b, bool down) noexcept {
  const double s = b <= 0x1p-10 && a < b * 0x1p-20 ? b * 0x1p-20
                   : down                          ? a + 0.6 * (b - a)
                                                   : b - 0.6 * (b - a);
  return s > a && s < b ? s : std::nan("");
}

struct Piece {
  double a, b;
  ResidualPoint anchor;  // r at the end nearer the root
};

}  // namespace

bool sweep_free_of_roots(const ResidualBounds& r, double from, double to, std::int32_t budget,
                         std::int32_t& spent, const ResidualPoint* at_from) noexcept {
  if (!r.applies() || !(from != to) || !(0.0 <= from && from <= 1.0) ||
      !(0.0 <= to && to <= 1.0))
    return false;
  const bool down = to < from;  // the root above the stretch: anchors at upper ends
  Piece stack[stack_size];
  int top = 0;
  stack[0] = Piece{down ? to : from, down ? from : to, ResidualPoint{}};
  if (at_from != nullptr) {
    stack[0].anchor = *at_from;
  } else {
    if (spent >= budget) return false;
    ++spent;
    stack[0].anchor = r.at(from);
  }
  if (!stack[0].anchor.known) return false;
  top = 1;
  while (top > 0) {
    const Piece p = stack[--top];
    if (spent >= budget) return false;
    ++spent;
    const double e = down ? p.b : p.a;
    if (r.over(p.a, p.b, e, p.anchor).no_root) continue;
    const double s = split(p.a, p.b, down);
    if (std::isnan(s) || top + 2 > stack_size || spent >= budget) return false;
    ++spent;
    const ResidualPoint at_s = r.at(s);
    if (!at_s.known) return false;
    // The half away from the root is anchored at s, and examined first.
    stack[top] = down ? Piece{s, p.b, p.anchor} : Piece{p.a, s, p.anchor};
    stack[top + 1] = down ? Piece{p.a, s, at_s} : Piece{s, p.b, at_s};
    top += 2;
  }
  return true;
}

BeyondRoot prove_no_root_beyond(const Params& p, double lo, double x, double w, double slope,
                                bool highest, std::int32_t budget) noexcept {
  const ResidualBounds r(p);
  BeyondRoot out{false, 0};
  if (!r.applies() || !(lo < x && x < 1.0) || !(w > 0.0)) return out;
  const double end = highest ? 1.0 : lo;
  auto edge = [&](double width) {
    const double t = highest ? x + width : x - width;
    return highest ? (t < 1.0 ? t : 1.0) : (t > lo ? t : lo);
  };
  double t = edge(w);
  if (t == end) {
    out.proven = true;
    return out;
  }
  ++out.enclosures;
  ResidualPoint v = r.at(t);
  if (v.known && v.r.holds_zero() && std::fabs(slope) > 0.0) {
    t = edge(w + 4.0 * v.r.width() / std::fabs(slope));
    if (t == end) {
      out.proven = true;
      return out;
    }
    ++out.enclosures;
    v = r.at(t);
  }
  if (!v.known || v.r.holds_zero()) return out;
  out.proven = sweep_free_of_roots(r, t, end, budget, out.enclosures, &v);
  return out;
}

}  // namespace kzrv
