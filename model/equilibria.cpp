// The residual r(x) = x - posterior(pr(x)) of a parameter set satisfies
// r(0) <= 0 <= r(1) wherever it is defined, so [0, 1] holds an odd number
// of sign changes (counted with exact zeros), and the batch solver finds
// one of them.  Several equilibria arise where pr(x) rises steeply across
// a range of beliefs over which the posterior moves from below to above
// the diagonal; an exact zero at belief 0 arises where the posterior at
// the fixed response pr(0) is 0 (A's w_A without variance below s_A, with
// pr(0) = 1), beside an interior root.
//
// The report reuses the root finder's own evaluations (search_root): r at
// the lower end and r(1) are its first two, and the residual at the root is the one its
// evaluation gave, so the root and the values around it are exactly those
// of solve_equilibrium.
//
// The scan is a bracketing device only: roots closer together than the
// grid step, or a pair of roots inside one interval, are not resolved.
// A refined interval costs the root finder's evaluations, of which the
// first two repeat the grid values.
#include "model/equilibria.hpp"

#include <cmath>

#include "numeric/zeroin.hpp"

namespace kzrv {

Status classify_root(bool bracketed, double residual, double pa, double tol) noexcept {
  // A NaN or negative tolerance works as 0 in the root finder.
  const double t = tol >= 0.0 ? tol : 0.0;
  const double bound = root_residual_slope * t + root_residual_floor / (pa < 1.0 ? pa : 1.0);
  if (std::fabs(residual) <= bound) return Status::root;
  return bracketed ? Status::jump : Status::end;
}

EquilibriumReport report_equilibrium(const Params& p, double tol) noexcept {
  const PreparedResidual residual(p);
  const RootSearch s = search_root(residual, tol);
  const bool bracketed = (s.r_lo < 0.0 && s.r1 > 0.0) || (s.r_lo > 0.0 && s.r1 < 0.0);
  return EquilibriumReport{Equilibrium{s.x, s.at.pr, s.at.pa, residual.prior()}, s.at.residual,
                           bracketed, s.nan_at_zero,
                           classify_root(bracketed, s.at.residual, s.at.pa, tol)};
}

std::int64_t find_equilibria(const Params& p, double tol, std::int64_t intervals, double* out,
                             std::int64_t capacity) noexcept {
  if (intervals < 1) return 0;
  const PreparedResidual prepared(p);
  auto residual = [&prepared](double b) { return prepared(b).residual; };
  std::int64_t found = 0;
  auto keep = [&](double x) {
    if (found < capacity) {
      const Residual at = prepared(x);
      double* root = out + 4 * found;
      root[0] = x;
      root[1] = at.pr;
      root[2] = at.pa;
      root[3] = at.residual;
    }
    ++found;
  };

  const double n = static_cast<double>(intervals);
  double x0 = 0.0;
  double r0 = residual(x0);
  if (r0 != r0) {
    x0 = search_start_above_zero;
    r0 = residual(x0);
  }
  if (r0 == 0.0) keep(x0);
  for (std::int64_t i = 1; i <= intervals; ++i) {
    const double x1 = i == intervals ? 1.0 : static_cast<double>(i) / n;
    const double r1 = residual(x1);
    if ((r0 < 0.0 && r1 > 0.0) || (r0 > 0.0 && r1 < 0.0))
      keep(zeroin(residual, x0, x1, tol, tol));
    if (r1 == 0.0) keep(x1);
    x0 = x1;
    r0 = r1;
  }
  return found;
}

}  // namespace kzrv
