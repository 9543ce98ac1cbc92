/*
 * Turns the raw outcome of a root search into a report: the signs at the two ends give the bracket
 * flag, and the residual is measured against a bound built from tol and pa to pick the status.
 */
#include "model/report.hpp"

#include <cmath>

namespace kzrv {

double root_bound(double tol, double pa) noexcept {
  // A NaN or negative tolerance works as 0 in the root finders.
  const double t = tol >= 0.0 ? root_residual_slope * tol : 0.0;
  // Dividing by pa widens the allowance as A acts more rarely: tol 1e-10 and pa 0.1 give 1e-7 +
  // 1e-5, while pa 0 gives infinity, which the cap brings down to 1e-4.
  const double f = root_residual_floor / (pa < 1.0 ? pa : 1.0);
  return (t < root_residual_tol_cap ? t : root_residual_tol_cap) +
         (f < root_residual_floor_cap ? f : root_residual_floor_cap);
}

Status classify_root(bool bracketed, double residual, double pa, double tol) noexcept {
  // A NaN pa (no posterior) leaves the floor at its cap.
  if (std::fabs(residual) <= root_bound(tol, pa)) return Status::root;
  return bracketed ? Status::jump : Status::end;
}

EquilibriumReport report_search(double x, double pr, double pa, double residual, double r_lo,
                                double r1, bool nan_at_zero, bool defined, double prior,
                                double tol) noexcept {
  // Handled before any sign or bound is looked at; only prior and nan_at_zero are carried over
  // from the arguments.
  if (!defined) {
    const double nan = std::nan("");
    return EquilibriumReport{Equilibrium{nan, nan, nan, prior}, nan, false, nan_at_zero,
                             Status::undefined};
  }
  const bool bracketed = strict_sign_change(r_lo, r1);
  return EquilibriumReport{Equilibrium{x, pr, pa, prior}, residual, bracketed, nan_at_zero,
                           classify_root(bracketed, residual, pa, tol)};
}

}  // namespace kzrv
