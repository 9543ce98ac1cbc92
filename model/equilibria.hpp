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

// The root of a bracket [x0, x1] of the five-point residual by zeroin, as
// refine(x0, r0, x1, r1) -> {x, at} of scan_roots.
inline auto legacy_refiner(const PreparedResidual& residual, double tol) noexcept {
  struct Root {
    double x;
    Residual at;
  };
  return [&residual, tol](double x0, const Residual&, double x1, const Residual&) {
    const double x = zeroin([&residual](double b) { return residual(b).residual; }, x0, x1,
                            tol, tol);
    return Root{x, residual(x)};
  };
}

// The status of a root of the five-point residual inside the interval, as
// status(x, at) of scan_roots: classify_root with the model's slope at x.
inline auto legacy_root_status(const PreparedResidual& residual, double tol) noexcept {
  return [&residual, tol](double x, const Residual& at) {
    return classify_root(true, at.residual, at.pa, tol, model_slope(residual.params(), x),
                         five_point_error, Place::inside);
  };
}

// scan_roots on the five-point residual; keep(x, Residual, status, at_end).
template <class Keep>
ScanSummary scan_legacy(const PreparedResidual& residual, double tol, std::int64_t intervals,
                        const Keep& keep) noexcept {
  return scan_roots(residual, intervals, tol, legacy_refiner(residual, tol),
                    legacy_root_status(residual, tol), five_point_error, keep);
}

// The status of a root of the refined residual inside the interval: as
// classify_root, and flat where the slope dr/dx is 0 or NaN.
Status refined_root_status(const RefinedPoint& at, double tol) noexcept;

// The refined residual without its slope, the values of a scan's grid.
inline auto refined_grid_values(const RefinedResidual& residual) noexcept {
  return [&residual](double x) { return residual.without_slope(x); };
}

// The root of a bracket [x0, x1] of the refined residual by the bracketed
// Newton iteration, as refine(x0, r0, x1, r1) -> {x, at} of scan_roots.
inline auto refined_refiner(const RefinedResidual& residual, double tol) noexcept {
  struct Root {
    double x;
    RefinedPoint at;
  };
  return [&residual, tol](double x0, const RefinedPoint&, double x1, const RefinedPoint&) {
    const auto s = newton_bracket(residual, refined_grid_values(residual), x0, x1, tol);
    // A bracket that closed on adjacent doubles ends at a grid value, whose
    // slope was not computed.
    return Root{s.x, s.at.slope == s.at.slope || s.at.residual != s.at.residual
                         ? s.at
                         : residual(s.x)};
  };
}

inline auto refined_status(double tol) noexcept {
  return [tol](double, const RefinedPoint& at) { return refined_root_status(at, tol); };
}

// scan_roots on the refined residual; keep(x, RefinedPoint, status, at_end).
template <class Keep>
ScanSummary scan_refined(const RefinedResidual& residual, double tol, std::int64_t intervals,
                         const Keep& keep) noexcept {
  return scan_roots(refined_grid_values(residual), intervals, tol,
                    refined_refiner(residual, tol), refined_status(tol), refined_error, keep);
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
