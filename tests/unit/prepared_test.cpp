// The prepared forms (one limit of the bivariate method, the belief-free
// parts of the joint probabilities, the whole solve) against the plain
// routines, bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "model/equilibrium.hpp"
#include "model/joint_action.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"
#include "normal/bvn.hpp"
#include "numeric/zeroin.hpp"
#include "tests/support/bits.hpp"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr auto bits = kzrv::test::result_bits;

TEST(PreparedBvn, SameBitsAsPlain) {
  // Limits and correlations over every branch: both forms, both signs of
  // r, |r| = 1 and beyond, the cut, infinities, zeros of both signs, NaN.
  const std::vector<double> hs = {-inf, -40.0, -9.0, -3.3, -1.0, -0.0, 0.0, 0.25,
                                  1.5,  2.0,   7.5,  12.0, 40.0, inf,  nan};
  const std::vector<double> rs = {-1.5, -1.0, -0.999, -0.95, -0.8, -0.79, -0.3, -0.0, 0.0,
                                  0.2,  0.7999, 0.8, 0.9, 0.999999, 1.0, 2.0, nan};
  for (double h : hs) {
    const kzrv::BvnLimit ph = kzrv::prepare_bvn_limit(h);
    for (double k : hs)
      for (double r : rs)
        ASSERT_EQ(bits(kzrv::bvn(ph, k, r)), bits(kzrv::bvn(h, k, r)))
            << "h=" << h << " k=" << k << " r=" << r;
  }
  kzrv::sets::RandomSets g(11);
  for (int i = 0; i < 200000; ++i) {
    const double h = g.uniform(-6.0, 6.0), k = g.uniform(-6.0, 6.0), r = g.uniform(-1.0, 1.0);
    ASSERT_EQ(bits(kzrv::bvn(kzrv::prepare_bvn_limit(h), k, r)), bits(kzrv::bvn(h, k, r)))
        << "h=" << h << " k=" << k << " r=" << r;
  }
}

TEST(PreparedJointAction, SameBitsAsPlain) {
  kzrv::sets::RandomSets g(12);
  const double weights[] = {0.0, 1.0, 0.5, 1e-300, 1.0 - 1e-16, nan};
  for (int n = 0; n < 5000; ++n) {
    const std::array<double, 14> s = g.next();
    const kzrv::Params p = kzrv::resolve(s.data(), kzrv::Layout::standard());
    const kzrv::JointActionSet js = kzrv::prepare_joint_action(p);
    for (double q : weights) {
      ASSERT_EQ(bits(kzrv::pc(q, js)), bits(kzrv::pc(q, p))) << "set " << n << " q=" << q;
      ASSERT_EQ(bits(kzrv::pfn(q, js)), bits(kzrv::pfn(q, p))) << "set " << n << " q=" << q;
    }
    for (int i = 0; i < 4; ++i) {
      const double q = g.uniform();
      ASSERT_EQ(bits(kzrv::pc(q, js)), bits(kzrv::pc(q, p))) << "set " << n << " q=" << q;
      ASSERT_EQ(bits(kzrv::pfn(q, js)), bits(kzrv::pfn(q, p))) << "set " << n << " q=" << q;
    }
  }
}

// The residual composed of the plain routines: pr, then pc and pfn at
// weight pr (0 where pr underflows), or A's action on the means where pr
// is 0 in the model.
kzrv::Residual plain_residual(double x, const kzrv::Params& p) {
  const double pr = kzrv::response_probability(x, p);
  if (!(pr == 0.0) || kzrv::response_underflows(x, p)) {
    const double c = kzrv::pc(pr, p), f = kzrv::pfn(pr, p);
    return {x - f / (c + f), pr, c + f};
  }
  const double pa = p.mva > p.msa ? 1.0 : p.mva < p.msa ? 0.0 : 0.5;
  const double numerator = pa == 0.0 ? 0.0 : kzrv::pf_prior(p) * pa;
  return {x - numerator / pa, pr, pa};
}

// The solve against the straightforward composition: zeroin on the plain
// residual from lo (0, or 2^-1022 when the residual is NaN at 0) to 1, the
// plain residual once more at its answer, the plain prior.
void expect_same_solve(const kzrv::Params& p, double tol, int n) {
  const kzrv::Residual at0 = plain_residual(0.0, p);
  ASSERT_EQ(bits(kzrv::equilibrium_residual(0.0, p).residual), bits(at0.residual));
  const double lo = std::isnan(at0.residual) ? 2.2250738585072014e-308 : 0.0;
  const double x = kzrv::zeroin([&p](double b) { return plain_residual(b, p).residual; }, lo,
                                1.0, tol, tol);
  const kzrv::Residual at = plain_residual(x, p);
  const kzrv::Equilibrium e = kzrv::solve_equilibrium(p, tol);
  ASSERT_EQ(bits(e.x), bits(x)) << "set " << n << " tol " << tol;
  ASSERT_EQ(bits(e.pr), bits(at.pr)) << "set " << n << " tol " << tol;
  ASSERT_EQ(bits(e.pa), bits(at.pa)) << "set " << n << " tol " << tol;
  ASSERT_EQ(bits(e.prior), bits(kzrv::pf_prior(p))) << "set " << n << " tol " << tol;
}

TEST(PreparedSolve, SameBitsAsPlainComposition) {
  kzrv::sets::RandomSets g(13);
  for (int n = 0; n < 3000; ++n) {
    const std::array<double, 14> s = g.next();
    const kzrv::Params p = kzrv::resolve(s.data(), kzrv::Layout::standard());
    for (double tol : {1e-10, 1e-4, 0.0, -1.0, 0.3}) expect_same_solve(p, tol, n);
  }
  // Sets on the pr = 0 branch, with a residual that is NaN at 0, with
  // degenerate moments (a zero deviation of a_A - w_A), and with NaNs.
  const kzrv::Params special[] = {
      {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, -1.0, 1.0, 1.0, 0.0},
      {0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0},
      {0.2, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 50.0, -50.0, 1.0, 1e-4, 0.0},
      {0.1, 0.2, 0.0, 0.0, 1.0, 0.5, 0.5, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
      {0.1, 0.2, 0.3, 0.3, 1.0, 0.5, 0.5, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
      {nan, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
      {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
      {0.1, 0.2, 0.0, inf, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
  };
  int n = 0;
  for (const kzrv::Params& p : special)
    for (double tol : {1e-10, 0.0, nan, inf}) expect_same_solve(p, tol, n++);
}

}  // namespace
