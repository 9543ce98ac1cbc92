// Every root of r on the search interval [lo, 1], by a scan over a grid.
//
// The grid is x_i = i / n, i = 0..n, from the search interval's lower end
// lo (model/search_interval.hpp) instead of 0, the grid points at or
// below lo left out.  Each interval whose ends have strictly opposite
// signs is refined by the method's bracketing root finder, and a grid
// point where r is exactly 0 is a root.  An end of the interval that
// classify_root (model/report.hpp) takes for a root or an unverified root
// without a sign change in the grid interval next to it is listed too,
// held at the end: this is what the solve reports at an end, so every root
// the solve reports is one the scan lists.  An interval with a NaN end is
// not a sign change.
//
// The scan is a bracketing device only: roots closer together than the
// grid step, or a pair of roots inside one interval, are not resolved.
// Since r(0) <= 0 <= r(1) in exact arithmetic, a continuous r crosses 0 an
// odd number of times on (lo, 1) when neither end is a zero; an even count
// of crossings (refined intervals and exact zeros inside) then means that
// the residual's signs near an end are rounding noise or that roots were
// missed, and the scan says so.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/report.hpp"
#include "model/search_interval.hpp"
#include "model/status.hpp"

namespace kzrv {

struct ScanSummary {
  std::int64_t count;  // roots found (each passed to keep)
  bool nan_at_zero;    // r(0) is NaN
  bool defined;        // r is a number somewhere on the interval
  bool roots_missed;   // an even count of crossings between ends of strict sign (above)
};

// eval(x): a point with .residual, .pr and .pa at x.
// refine(x0, p0, x1, p1): the root of the bracket [x0, x1] as {x, point}.
// status(x, point): the status of a refined root (root, unverified, jump or
// flat).  method_error: the absolute error of the method's joint
// probabilities (model/report.hpp).
// keep(x, point, status, at_end): called for each root in increasing order.
template <class Eval, class Refine, class RootStatus, class Keep>
ScanSummary scan_roots(const Eval& eval, std::int64_t intervals, double tol, const Refine& refine,
                       const RootStatus& status, double method_error, const Keep& keep) noexcept {
  const auto start = search_interval(eval);
  ScanSummary out{0, start.nan_at_zero, start.defined, false};
  if (!start.defined || intervals < 1) return out;
  // The status of an end without a sign change next to it: a root or an
  // unverified one is listed (an exact zero is listed on its own).
  auto end_status = [tol, method_error](const auto& v, Place place) {
    return classify_root(false, v.residual, v.pa, tol, std::nan(""), method_error, place);
  };
  auto listed = [](Status s) { return s == Status::root || s == Status::unverified; };
  auto emit = [&](double x, const auto& v, Status s, bool at_end) {
    keep(x, v, s, at_end);
    ++out.count;
  };

  const double n = static_cast<double>(intervals);
  const double lo = start.lo;
  double x0 = lo;
  auto v0 = start.at_lo;
  const double r_lo = v0.residual;
  double r_hi = r_lo;
  std::int64_t crossings = 0;
  bool first = true;
  if (v0.residual == 0.0) emit(x0, v0, Status::root, true);
  for (std::int64_t i = 1; i <= intervals; ++i) {
    const double x1 = i == intervals ? 1.0 : static_cast<double>(i) / n;
    if (!(x1 > lo)) continue;
    const auto v1 = eval(x1);
    const bool change = strict_sign_change(v0.residual, v1.residual);
    if (first && !change && v0.residual != 0.0) {
      const Status s = end_status(v0, Place::lower_end);
      if (listed(s)) emit(x0, v0, s, true);
    }
    if (change) {
      const auto root = refine(x0, v0, x1, v1);
      emit(root.x, root.at, status(root.x, root.at), false);
      ++crossings;
    }
    const bool last = i == intervals;
    if (v1.residual == 0.0) {
      emit(x1, v1, Status::root, last);
      if (!last) ++crossings;
    } else if (last && !change) {
      const Status s = end_status(v1, Place::upper_end);
      if (listed(s)) emit(x1, v1, s, true);
    }
    first = false;
    x0 = x1;
    v0 = v1;
    r_hi = v1.residual;
  }
  out.roots_missed = r_lo != 0.0 && r_hi != 0.0 && r_lo == r_lo && r_hi == r_hi &&
                     crossings % 2 == 0;
  return out;
}

}  // namespace kzrv
