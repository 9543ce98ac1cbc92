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
//
// Within one solve the set is fixed, so what does not depend on the belief
// is done once: the deviation of a_A - w_A, the two first limits of the
// bivariate probabilities with Phi(-h), the step value of pa and the prior.
// The same operations on the same operands give the same doubles, so the
// solve returns what zeroin on equilibrium_residual followed by one more
// equilibrium_residual at x* returns.  That last evaluation is not
// repeated either: zeroin returns one of the points it evaluated, and the
// residual kept for that point is the one a new evaluation would give.
#include "model/equilibrium.hpp"

#include <bit>
#include <cstdint>

#include "model/joint_action.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"

namespace kzrv {
namespace {

// pa when pr = 0: A weighs v_A alone and acts on the means.
double step_pa(const Params& p) noexcept {
  return p.mva > p.msa ? 1.0 : p.mva < p.msa ? 0.0 : 0.5;
}

struct PreparedSet {
  JointActionSet joint;
  double pa0;    // step_pa
  double prior;  // pf_prior
};

Residual residual(double x, const PreparedSet& s) noexcept {
  const double pr = response_probability(x, s.joint.p);
  if (!(pr == 0.0)) {
    const double c = pc(pr, s.joint);
    const double f = pfn(pr, s.joint);
    const double pa = c + f;
    return Residual{x - f / pa, pr, pa};
  }
  const double pa = s.pa0;
  const double numerator = pa == 0.0 ? 0.0 : s.prior * pa;
  return Residual{x - numerator / pa, pr, pa};
}

// The last evaluations of one solve, by the bits of their point.
class Evaluations {
 public:
  void add(double x, const Residual& r) noexcept {
    Entry& e = entries_[count_++ % size];
    e.bits = std::bit_cast<std::uint64_t>(x);
    e.r = r;
  }
  const Residual* find(double x) const noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const unsigned kept = count_ < size ? count_ : size;
    for (unsigned i = 1; i <= kept; ++i) {
      const Entry& e = entries_[(count_ - i) % size];
      if (e.bits == bits) return &e.r;
    }
    return nullptr;
  }

 private:
  static constexpr unsigned size = 32;
  struct Entry {
    std::uint64_t bits;
    Residual r;
  };
  Entry entries_[size];
  unsigned count_ = 0;
};

}  // namespace

Residual equilibrium_residual(double x, const Params& p) noexcept {
  const double pr = response_probability(x, p);
  if (!(pr == 0.0)) {
    const double c = pc(pr, p);
    const double f = pfn(pr, p);
    const double pa = c + f;
    return Residual{x - f / pa, pr, pa};
  }
  const double pa = step_pa(p);
  const double numerator = pa == 0.0 ? 0.0 : pf_prior(p) * pa;
  return Residual{x - numerator / pa, pr, pa};
}

Equilibrium solve_equilibrium(const Params& p, double tol) noexcept {
  const PreparedSet s{prepare_joint_action(p), step_pa(p), pf_prior(p)};
  Evaluations seen;
  const double x = zeroin(
      [&s, &seen](double b) {
        const Residual r = residual(b, s);
        seen.add(b, r);
        return r.residual;
      },
      0.0, 1.0, tol, tol);
  const Residual* found = seen.find(x);
  const Residual at = found != nullptr ? *found : residual(x, s);
  return Equilibrium{x, at.pr, at.pa, s.prior};
}

}  // namespace kzrv
