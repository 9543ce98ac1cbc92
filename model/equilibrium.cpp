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
// Within one solve the set is fixed: the belief-free parts of r are done
// once (prepared_residual.hpp), and the residual at x* is the one the root
// finder's own evaluation of x* gave, not a second evaluation of it.
#include "model/equilibrium.hpp"

#include <bit>
#include <cstdint>

#include "model/joint_action.hpp"
#include "model/prepared_residual.hpp"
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
  const double pa = step_pa(p);
  const double numerator = pa == 0.0 ? 0.0 : pf_prior(p) * pa;
  return Residual{x - numerator / pa, pr, pa};
}

namespace {

// The last evaluations of one search, by the bits of their point.
class RecentEvaluations {
 public:
  void add(double x, const Residual& r) noexcept {
    entries_[count_++ % size] = Entry{std::bit_cast<std::uint64_t>(x), r};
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

RootSearch search_root(const PreparedResidual& residual, double tol) noexcept {
  RecentEvaluations seen;
  unsigned calls = 0;
  double ends[2] = {0.0, 0.0};
  const double x = zeroin(
      [&](double b) {
        const Residual r = residual(b);
        seen.add(b, r);
        if (calls < 2) ends[calls++] = r.residual;
        return r.residual;
      },
      0.0, 1.0, tol, tol);
  const Residual* found = seen.find(x);
  return RootSearch{x, found != nullptr ? *found : residual(x), ends[0], ends[1]};
}

Equilibrium solve_equilibrium(const Params& p, double tol) noexcept {
  const PreparedResidual residual(p);
  const RootSearch s = search_root(residual, tol);
  return Equilibrium{s.x, s.at.pr, s.at.pa, residual.prior()};
}

}  // namespace kzrv
