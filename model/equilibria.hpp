// Every equilibrium of one parameter set: the scan of model/scan.hpp on the
// residual of either method, refined by that method's root finder.
//
// The legacy scan refines each bracket with zeroin(r, x_i, x_{i+1}, tol,
// tol) on the five-point residual; the refined scan with the bracketed
// Newton iteration on the refined residual, whose roots also carry the
// slope dr/dx (a root where it is 0 or NaN is flat).  A refined interval
// costs the root finder's evaluations, of which the first two repeat the
// grid values.  The sets are not validated here.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/parameters.hpp"
#include "model/prepared_residual.hpp"
#include "model/refined_residual.hpp"
#include "model/report.hpp"
#include "model/scan.hpp"
#include "numeric/newton_bracket.hpp"
#include "numeric/zeroin.hpp"

namespace kzrv {

// scan_roots on the five-point residual; keep(x, Residual, status, at_end).
template <class Keep>
ScanSummary scan_legacy(const PreparedResidual& residual, double tol, std::int64_t intervals,
                        const Keep& keep) noexcept {
  struct Root {
    double x;
    Residual at;
  };
  auto refine = [&residual, tol](double x0, const Residual&, double x1, const Residual&) {
    const double x = zeroin([&residual](double b) { return residual(b).residual; }, x0, x1,
                            tol, tol);
    return Root{x, residual(x)};
  };
  auto status = [&residual, tol](double x, const Residual& at) {
    return classify_root(true, at.residual, at.pa, tol, model_slope(residual.params(), x),
                         five_point_error, Place::inside);
  };
  return scan_roots(residual, intervals, tol, refine, status, five_point_error, keep);
}

// The status of a root of the refined residual inside the interval: as
// classify_root, and flat where the slope dr/dx is 0 or NaN.
Status refined_root_status(const RefinedPoint& at, double tol) noexcept;

// scan_roots on the refined residual; keep(x, RefinedPoint, status, at_end).
template <class Keep>
ScanSummary scan_refined(const RefinedResidual& residual, double tol, std::int64_t intervals,
                         const Keep& keep) noexcept {
  auto end = [&residual](double x) { return residual.without_slope(x); };
  struct Root {
    double x;
    RefinedPoint at;
  };
  auto refine = [&residual, &end, tol](double x0, const RefinedPoint&, double x1,
                                       const RefinedPoint&) {
    const auto s = newton_bracket(residual, end, x0, x1, tol);
    // A bracket that closed on adjacent doubles ends at a grid value, whose
    // slope was not computed.
    return Root{s.x, s.at.slope == s.at.slope || s.at.residual != s.at.residual
                         ? s.at
                         : residual(s.x)};
  };
  auto status = [tol](double, const RefinedPoint& at) { return refined_root_status(at, tol); };
  return scan_roots(end, intervals, tol, refine, status, refined_error, keep);
}

// The scans in the form of kzrv_equilibria: the first min(count, capacity)
// roots written to out, four doubles each (x, pr(x), pa(x), r(x)); the
// number found is returned whatever the capacity.  The refined form also
// writes each written root's sensitivities when sensitivities is not null
// (root_sensitivities).
std::int64_t find_equilibria(const Params& p, double tol, std::int64_t intervals, double* out,
                             std::int64_t capacity) noexcept;
std::int64_t find_equilibria_refined(const Params& p, double tol, std::int64_t intervals,
                                     double* out, std::int64_t capacity,
                                     double* sensitivities) noexcept;

}  // namespace kzrv
