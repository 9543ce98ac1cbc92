#include "model/report.hpp"

#include <cmath>

namespace kzrv {
namespace {

// The root finder's part of the bound: 4 tol |dr/dx|, with the capped
// 1000 tol where the slope is not all that is assumed.
double step_term(double tol, double slope) noexcept {
  // A NaN or negative tolerance works as 0 in the root finders.
  const double step = root_residual_step_slope * (tol >= 0.0 ? tol : 0.0) * std::fabs(slope);
  return step == step ? step : 0.0;
}

double tolerance_term(double tol, double slope) noexcept {
  const double capped = root_residual_slope * (tol >= 0.0 ? tol : 0.0);
  return (capped < root_residual_tol_cap ? capped : root_residual_tol_cap) + step_term(tol, slope);
}

}  // namespace

double root_bound(double tol, double pa, double slope) noexcept {
  const double f = root_residual_floor / (pa < 1.0 ? pa : 1.0);
  return tolerance_term(tol, slope) + (f < root_residual_floor_cap ? f : root_residual_floor_cap);
}

Status classify_root(bool bracketed, double residual, double pa, double tol, double slope,
                     double method_error, Place place) noexcept {
  const Status above = bracketed ? Status::jump : Status::end;
  // A NaN pa (no posterior) leaves the floor at its cap.
  const double error = method_error / (pa < 1.0 ? pa : 1.0);
  if (!(std::fabs(residual) <= root_bound(tol, pa, slope))) return above;
  if (place == Place::lower_end && residual != 0.0 &&
      !(residual < 0.0 && -residual <= step_term(tol, slope) + error))
    return above;
  return error > root_residual_floor_cap ? Status::unverified : Status::root;
}

SearchAnswer search_answer(double x, double pr, double pa, double residual, double r_lo,
                           double r1, bool nan_at_zero, bool defined, double prior) noexcept {
  if (!defined) {
    const double nan = std::nan("");
    return SearchAnswer{Equilibrium{nan, nan, nan, prior}, nan, false, nan_at_zero};
  }
  return SearchAnswer{Equilibrium{x, pr, pa, prior}, residual, strict_sign_change(r_lo, r1),
                      nan_at_zero};
}

EquilibriumReport report_search(double x, double pr, double pa, double residual, double r_lo,
                                double r1, bool nan_at_zero, bool defined, double prior,
                                double tol, double lo, double slope,
                                double method_error) noexcept {
  const SearchAnswer a = search_answer(x, pr, pa, residual, r_lo, r1, nan_at_zero, defined, prior);
  if (!defined)
    return EquilibriumReport{a.eq, a.residual, false, a.nan_at_zero, Status::undefined,
                             std::nan("")};
  const Place place = x == lo ? Place::lower_end : x == 1.0 ? Place::upper_end : Place::inside;
  return EquilibriumReport{a.eq, a.residual, a.bracketed, a.nan_at_zero,
                           classify_root(a.bracketed, residual, pa, tol, slope, method_error, place),
                           slope};
}

}  // namespace kzrv
