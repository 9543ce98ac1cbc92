// The equilibrium residual of one parameter set,
//
//   r(x) = x - pfn(q) / (pc(q) + pfn(q)),  q = pr(x),
//
// with its belief-free parts done once.
//
// Party B believes case f with probability x and responds with probability
// q = pr(x); party A, weighing its values by q, acts with probability
// pa = pc(q) + pfn(q), and pfn(q) / pa is the posterior of case f given
// that A acts.  The weight of the joint probabilities is q, not x.
//
// Where q is 0 by underflow alone (x > 0 and B's weighted value has a
// variance, response_underflows) the model's q is positive, and the joint
// probabilities are taken at weight 0, their limit: they are continuous in
// q.  Where q is exactly 0 in the model (at x = 0 with mvb < mcb, or where
// B's weighted value has no variance and its mean is below the threshold)
// A weighs v_A alone, and whether it acts is decided on the
// means: pa = 1 if mva > msa, 0 if mva < msa, 0.5 on a tie or a NaN.  The
// event "A acts" is then independent of the case, so the posterior is the
// prior; it is formed as (prior * pa) / pa, and for pa = 0 as 0 / 0 (the
// prior is not evaluated): a never-acting A has no posterior and the
// residual is NaN.  A NaN q takes the general branch.
//
// For a fixed set, the deviation of a_A - w_A and the first limits of both
// bivariate probabilities with their Phi values do not depend on the
// belief; they are prepared once.  The same operations on the same
// operands give the same doubles, so a prepared set evaluated once is the
// residual of the set, bit for bit.
#pragma once

#include "model/joint_action.hpp"
#include "model/parameters.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"

namespace kzrv {

// Residual output at belief x.
struct Residual {
  double residual;  // x - P(case f | A acts), A weighing by pr
  double pr;        // party B's response probability at x
  double pa;        // probability that A acts at weight pr
};

// pa when pr = 0: A weighs v_A alone and acts on the means (0.5 on a tie
// or a NaN).
inline double step_pa(const Params& p) noexcept {
  return p.mva > p.msa ? 1.0 : p.mva < p.msa ? 0.0 : 0.5;
}

class PreparedResidual {
 public:
  explicit PreparedResidual(const Params& p) noexcept : joint_(prepare_joint_action(p)) {}

  Residual operator()(double x) const noexcept {
    const double pr = response_probability(x, joint_.p);
    if (!(pr == 0.0) || response_underflows(x, joint_.p)) {
      const double c = pc(pr, joint_);
      const double f = pfn(pr, joint_);
      const double pa = c + f;
      return Residual{x - f / pa, pr, pa};
    }
    const double pa = step_pa(joint_.p);
    const double numerator = pa == 0.0 ? 0.0 : pf_prior(joint_.p) * pa;
    return Residual{x - numerator / pa, pr, pa};
  }

  double prior() const noexcept { return pf_prior(joint_.p); }
  const Params& params() const noexcept { return joint_.p; }

 private:
  JointActionSet joint_;
};

}  // namespace kzrv
