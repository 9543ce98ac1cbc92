// The equilibrium residual of one parameter set with its belief-free parts
// done once, and the root search on it that the solvers share.
//
// For a fixed set, the deviation of a_A - w_A, the first limits of both
// bivariate probabilities with their Phi values, A's action decided on the
// means (for pr = 0) and the prior do not depend on the belief.  They are
// prepared once; the same operations on the same operands give the same
// doubles, so every value is bit for bit that of equilibrium_residual.
#pragma once

#include <bit>
#include <cstdint>

#include "model/equilibrium.hpp"
#include "model/joint_action.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"

namespace kzrv {

// pa when pr = 0: A weighs v_A alone and acts on the means (0.5 on a tie
// or a NaN).
inline double step_pa(const Params& p) noexcept {
  return p.mva > p.msa ? 1.0 : p.mva < p.msa ? 0.0 : 0.5;
}

class PreparedResidual {
 public:
  explicit PreparedResidual(const Params& p) noexcept
      : joint_(prepare_joint_action(p)),
        pa0_(step_pa(p)),
        prior_(pf_prior(p)) {}

  Residual operator()(double x) const noexcept {
    const double pr = response_probability(x, joint_.p);
    if (!(pr == 0.0)) {
      const double c = pc(pr, joint_);
      const double f = pfn(pr, joint_);
      const double pa = c + f;
      return Residual{x - f / pa, pr, pa};
    }
    const double pa = pa0_;
    const double numerator = pa == 0.0 ? 0.0 : prior_ * pa;
    return Residual{x - numerator / pa, pr, pa};
  }

  double prior() const noexcept { return prior_; }

 private:
  JointActionSet joint_;
  double pa0_;
  double prior_;
};

// The root finder's answer on [0, 1] with the residual there and at both
// ends.  zeroin evaluates r at 0 and then at 1 before anything else, and
// returns one of the points it evaluated: the last evaluations are kept,
// by the bits of their point, so the residual at the root is the one its
// evaluation gave (evaluated afresh only if it has dropped out).
struct RootSearch {
  double x;
  Residual at;
  double r0, r1;
};

RootSearch search_root(const PreparedResidual& residual, double tol) noexcept;

}  // namespace kzrv
