// The residual r(x) = x - posterior(pr(x)) of a parameter set satisfies
// r(0) <= 0 <= r(1) wherever it is defined, so [0, 1] holds an odd number
// of sign changes (counted with exact zeros), and the batch solver finds
// one of them.  Several equilibria arise where pr(x) rises steeply across
// a range of beliefs over which the posterior moves from below to above
// the diagonal; an exact zero at belief 0 arises where the posterior at
// the fixed response pr(0) is 0 (A's w_A without variance below s_A, with
// pr(0) = 1), beside an interior root.
//
// The report reuses the root finder's own evaluations: zeroin evaluates
// r at ax = 0 and then at bx = 1 before anything else, so the first two
// values it asks for are r(0) and r(1).  The root and the values around it
// are therefore bit for bit those of solve_equilibrium.
//
// The scan is a bracketing device only: roots closer together than the
// grid step, or a pair of roots inside one interval, are not resolved.
// A refined interval costs the root finder's evaluations, of which the
// first two repeat the grid values.
#include "model/equilibria.hpp"

#include "model/prior.hpp"

namespace kzrv {

EquilibriumReport report_equilibrium(const Params& p, double tol) noexcept {
  int calls = 0;
  double ends[2] = {0.0, 0.0};
  const double x = zeroin(
      [&](double b) {
        const double r = equilibrium_residual(b, p).residual;
        if (calls < 2) ends[calls] = r;
        ++calls;
        return r;
      },
      0.0, 1.0, tol, tol);
  const Residual at = equilibrium_residual(x, p);
  const double r0 = ends[0], r1 = ends[1];
  return EquilibriumReport{Equilibrium{x, at.pr, at.pa, pf_prior(p)}, at.residual,
                           (r0 < 0.0 && r1 > 0.0) || (r0 > 0.0 && r1 < 0.0), r0 != r0};
}

std::int64_t find_equilibria(const Params& p, double tol, std::int64_t intervals, double* out,
                             std::int64_t capacity) noexcept {
  if (intervals < 1) return 0;
  auto residual = [&p](double b) { return equilibrium_residual(b, p).residual; };
  std::int64_t found = 0;
  auto keep = [&](double x) {
    if (found < capacity) {
      const Residual at = equilibrium_residual(x, p);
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
    x0 = scan_start_above_zero;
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
