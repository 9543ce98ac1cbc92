// Equilibrium residual r(x) = x - pfn(q) / (pc(q) + pfn(q)),  q = pr(x).
//
// Party B believes case f with probability x and responds with probability
// q = pr(x); party A, weighing its values by q, acts with probability
// pa = pc(q) + pfn(q), and pfn(q) / pa is the posterior of case f given
// that A acts.  The weight of the joint probabilities is q, not x.
//
// When q is exactly 0 (at x = 0 with mvb < mcb, or where Phi underflows
// below -37) A weighs v_A alone, and whether it acts is decided on the
// means: pa = 1 if mva > msa, 0 if mva < msa, 0.5 on a tie or a NaN.  The
// event "A acts" is then independent of the case, so the posterior is the
// prior; it is formed as (prior * pa) / pa, and for pa = 0 as 0 / 0: a
// never-acting A has no posterior and the residual is NaN.  A NaN q takes
// the general branch.
//
// The equilibrium belief is the root finder's answer on [0, 1] with the
// one tolerance as both its absolute and relative part.  With probabilities
// in [0, 1], r(0) = -posterior <= 0 <= 1 - posterior = r(1): the ends
// bracket a zero unless r is NaN at one of them.
#include "model/equilibrium.hpp"

#include "model/joint_action.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"

namespace kzrv {

Residual equilibrium_residual(double x, const Params& p) noexcept {
  const double pr = response_probability(x, p);
  if (!(pr == 0.0)) {
    const double c = pc(pr, p);
    const double f = pfn(pr, p);
    const double pa = c + f;
    return Residual{x - f / pa, pr, pa};
  }
  const double pa = p.mva > p.msa ? 1.0 : p.mva < p.msa ? 0.0 : 0.5;
  const double numerator = pa == 0.0 ? 0.0 : pf_prior(p) * pa;
  return Residual{x - numerator / pa, pr, pa};
}

Equilibrium solve_equilibrium(const Params& p, double tol) noexcept {
  const double x = zeroin([&p](double b) { return equilibrium_residual(b, p).residual; }, 0.0,
                          1.0, tol, tol);
  const Residual at = equilibrium_residual(x, p);
  return Equilibrium{x, at.pr, at.pa, pf_prior(p)};
}

}  // namespace kzrv
