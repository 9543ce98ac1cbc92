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
// values it asks for are r(0) and r(1); the root is always a point it has
// evaluated, and the last evaluations are kept to find its residual again.
// The parts of r that do not depend on the belief (the joint action set,
// A's action decided on the means, the prior) are prepared once per set;
// every value is bit for bit that of equilibrium_residual, so the root and
// the values around it are those of solve_equilibrium.
//
// The scan is a bracketing device only: roots closer together than the
// grid step, or a pair of roots inside one interval, are not resolved.
// A refined interval costs the root finder's evaluations, of which the
// first two repeat the grid values.
#include "model/equilibria.hpp"

#include <bit>
#include <cstdint>

#include "model/joint_action.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"

namespace kzrv {
namespace {

// The residual of one set with its belief-free parts done once.
class PreparedResidual {
 public:
  explicit PreparedResidual(const Params& p) noexcept
      : joint_(prepare_joint_action(p)),
        pa0_(p.mva > p.msa ? 1.0 : p.mva < p.msa ? 0.0 : 0.5),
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

// The last evaluations of the root finder, looked up by the point's bits.
class Recent {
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

EquilibriumReport report_equilibrium(const Params& p, double tol) noexcept {
  const PreparedResidual residual(p);
  Recent seen;
  int calls = 0;
  double ends[2] = {0.0, 0.0};
  const double x = zeroin(
      [&](double b) {
        const Residual r = residual(b);
        seen.add(b, r);
        if (calls < 2) ends[calls] = r.residual;
        ++calls;
        return r.residual;
      },
      0.0, 1.0, tol, tol);
  const Residual* found = seen.find(x);
  const Residual at = found != nullptr ? *found : residual(x);
  const double r0 = ends[0], r1 = ends[1];
  return EquilibriumReport{Equilibrium{x, at.pr, at.pa, residual.prior()}, at.residual,
                           (r0 < 0.0 && r1 > 0.0) || (r0 > 0.0 && r1 < 0.0), r0 != r0};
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
