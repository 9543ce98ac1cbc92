// Which equilibrium a solve returns, when a set has several.
//
//   lowest   the smallest root of the scan (model/scan.hpp) over the search
//            interval [lo, 1].  First the bracket solve: where its answer
//            x is a root inside (lo, 1) and the float interval filter
//            proves that the model's r has no root on [lo, x - w]
//            (prove_no_root_beyond, model/no_root_beyond.hpp; w the
//            distance within which the method's root stands for the
//            model's), x is the answer.  A set with one equilibrium is
//            decided so, at the bracket solve and a few enclosures of r.
//            Otherwise the walk: the grid is walked up from lo, and the
//            first interval where r changes sign (or the first grid point
//            where r is 0, or an end that the scan's rule for ends lists)
//            is refined by the method's root finder: the scan's first
//            root, at the cost of the grid points below it (about x* grid
//            evaluations of r and a bracketed refinement).
//   highest  the largest, the same from above: the bracket solve's root
//            with no root proven on [x + w, 1], else the grid walked down
//            from 1 to the scan's last root.
//   follow   the equilibrium on the branch of a start set's equilibrium x0:
//            continuation along the segment from the start set to the set
//            (follow_segment, model/branches.hpp), then the method's residual
//            at the answer.  Where the branch ends at a fold on the way the
//            status is fold and the fold's place along the segment is given.
//            A step of an optimiser costs about two or three corrector
//            evaluations with their partials.
//   bracket  the root that the bracketing search on [lo, 1] closes on (the
//            bracketed Newton iteration, or zeroin for the legacy method):
//            some root, the cheapest answer, but not one that stays on a
//            branch as the set moves.
//
// Every grid interval of the walk below (above) the answer is one whose
// ends have strict signs, and the stretch they cover is then proven free
// of roots by the float interval filter (sweep_free_of_roots, else the
// bisection of exclude_roots, model/root_exclusion.hpp): an
// answer beyond a stretch that is not proven, or beyond an end where r is
// not a number, is a root that cannot be vouched for as the lowest
// (highest) and is reported unestablished.  A set whose walk finds
// no root (the ends' signs rounding noise) gets the bracketing search's
// answer, an end.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/report.hpp"
#include "model/no_root_beyond.hpp"
#include "model/root_exclusion.hpp"
#include "model/search_interval.hpp"
#include "model/status.hpp"

namespace kzrv {

enum class Selection : std::int32_t {
#define KZRV_SELECTION(name, NAME, value, description) name = value,
#include "model/tables/selections.inc"
#undef KZRV_SELECTION
};

// The enclosures the filter may spend on the stretch below (above) an answer.
inline constexpr std::int64_t exclusion_budget = 4000;

// The proof of a bracket solve's root (model/no_root_beyond.hpp): the least
// half-width of its window, the widest window tried, and its enclosures.
inline constexpr double beyond_root_window = 0x1p-24;
inline constexpr double beyond_root_window_limit = 1e-3;
inline constexpr std::int32_t beyond_root_budget = 400;

template <class Point>
struct Extreme {
  bool found;        // a root was found on the walk
  double x;
  Point at;          // the residual at x
  Status status;     // the root's status (root, jump, flat; unestablished)
  bool at_end;       // x is held at an end of the interval
  SearchInterval<Point> start;
  Point at_one;      // r at 1, the upper end of the interval
};

// The lowest (highest false) or highest root of r on the search interval,
// on the grid i / intervals, as scan_roots would list it first (last).
// eval, refine, status and method_error as scan_roots takes them; an end
// of the interval is an answer by scan_roots' rule for ends (classify_root
// at its place: a root or an unverified root).
template <class Eval, class Refine, class RootStatus>
auto extreme_root(const Params& p, const Eval& eval, std::int64_t intervals, double tol,
                  const Refine& refine, const RootStatus& status, double method_error,
                  bool highest) noexcept
    -> Extreme<decltype(eval(0.0))> {
  using Point = decltype(eval(0.0));
  Extreme<Point> out{false, NAN, Point{}, Status::end, false, search_interval(eval), Point{}};
  const auto& start = out.start;
  if (!start.defined || intervals < 1) return out;
  out.at_one = start.lo == 1.0 ? start.at_lo : eval(1.0);
  auto end_status = [tol, method_error](const Point& v, Place place) {
    return classify_root(false, v.residual, v.pa, tol, std::nan(""), method_error, place);
  };
  auto listed = [](Status s) { return s == Status::root || s == Status::unverified; };
  bool established = true;
  // The stretch the walk passed, [a, b], proven free of roots by the float
  // interval filter (model/root_exclusion.hpp), within its budget: the walk's
  // evidence made proof.  A stretch it cannot decide, or where it finds a
  // root the grid did not resolve, leaves the answer unestablished.
  // The sweep anchored at the walk's end (model/no_root_beyond.hpp) first,
  // the bisection of exclude_roots where it cannot decide.
  const ResidualBounds bounds(p);
  auto prove = [&](double a, double b) {
    if (!(b > a)) return;
    std::int32_t spent = 0;
    if (sweep_free_of_roots(bounds, highest ? a : b, highest ? b : a, beyond_root_budget, spent))
      return;
    if (exclude_roots(p, a, b, exclusion_budget, nullptr, nullptr, 0).status !=
        Exclusion::excluded)
      established = false;
  };
  auto pick = [&](double x, const Point& v, Status s, bool at_end) {
    out.found = true;
    out.x = x;
    out.at = v;
    out.status = s == Status::root && !established ? Status::unestablished : s;
    out.at_end = at_end;
    return out;
  };
  // A grid interval with strictly signed ends holds no root at the grid's
  // resolution; one with an end where r is not a number is undecided.
  auto note = [&](double, double, const Point& va, const Point& vb) {
    if (va.residual != va.residual || vb.residual != vb.residual) established = false;
  };
  const double n = static_cast<double>(intervals);
  const double lo = start.lo;
  auto grid = [&](std::int64_t i) { return i == intervals ? 1.0 : static_cast<double>(i) / n; };

  if (!highest) {
    double x0 = lo;
    Point v0 = start.at_lo;
    if (v0.residual == 0.0) return pick(x0, v0, Status::root, true);
    bool first = true;
    for (std::int64_t i = 1; i <= intervals; ++i) {
      const double x1 = grid(i);
      if (!(x1 > lo)) continue;
      const bool last = i == intervals;
      const Point v1 = last ? out.at_one : eval(x1);
      const bool change = strict_sign_change(v0.residual, v1.residual);
      if (first && !change) {
        const Status s = end_status(v0, Place::lower_end);
        if (listed(s)) return pick(x0, v0, s, true);
      }
      if (change) {
        prove(lo, x0);
        const auto root = refine(x0, v0, x1, v1);
        return pick(root.x, root.at, status(root.x, root.at), false);
      }
      if (v1.residual == 0.0) {
        prove(lo, x0);
        return pick(x1, v1, Status::root, last);
      }
      if (last) {
        const Status s = end_status(v1, Place::upper_end);
        if (listed(s)) {
          prove(lo, x0);
          return pick(x1, v1, s, true);
        }
      }
      note(x0, x1, v0, v1);
      first = false;
      x0 = x1;
      v0 = v1;
    }
    return out;
  }

  // Down from 1: the interval [x0, x1] with x1 the point above.
  double x1 = 1.0;
  Point v1 = out.at_one;
  if (v1.residual == 0.0) return pick(x1, v1, Status::root, true);
  bool top = true;
  for (std::int64_t i = intervals - 1; x1 > lo; --i) {
    const bool bottom = i < 0 || !(grid(i) > lo);
    const double x0 = bottom ? lo : grid(i);
    const Point v0 = bottom ? start.at_lo : eval(x0);
    const bool change = strict_sign_change(v0.residual, v1.residual);
    if (top && !change) {
      const Status s = end_status(v1, Place::upper_end);
      if (listed(s)) return pick(x1, v1, s, true);
    }
    if (change) {
      prove(x1, 1.0);
      const auto root = refine(x0, v0, x1, v1);
      return pick(root.x, root.at, status(root.x, root.at), false);
    }
    if (v0.residual == 0.0) {
      prove(x1, 1.0);
      return pick(x0, v0, Status::root, bottom);
    }
    if (bottom) {
      const Status s = end_status(v0, Place::lower_end);
      if (listed(s)) {
        prove(x1, 1.0);
        return pick(x0, v0, s, true);
      }
    }
    note(x0, x1, v0, v1);
    top = false;
    x1 = x0;
    v1 = v0;
  }
  return out;
}

}  // namespace kzrv
