#include "model/equilibrium.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/root_search.hpp"
#include "model/joint_action.hpp"
#include "model/parameters.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"

namespace {

using kzrv::Params;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct RefRow {
  double set[14];
  double x, pr, pa, prior;
};

const RefRow reference[] = {
#include "reference/equilibrium_table.inc"
};

const RefRow nan_at_zero_reference[] = {
#include "reference/nan_at_zero_table.inc"
};

Params base() {
  // msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
  return Params{0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
}

TEST(EquilibriumResidual, ZeroResponseDecidesOnTheMeans) {
  Params p = base();
  p.mvb = -1.0;  // pr(0) = 0
  const double prior = kzrv::pf_prior(p);
  for (double x : {0.0, -0.0}) {
    p.mva = 0.5;  // > msa: A acts for sure
    kzrv::Residual r = kzrv::equilibrium_residual(x, p);
    EXPECT_EQ(r.residual, x - prior);
    EXPECT_EQ(r.pr, 0.0);
    EXPECT_EQ(r.pa, 1.0);

    p.mva = p.msa;  // a tie: A acts half the time
    r = kzrv::equilibrium_residual(x, p);
    EXPECT_EQ(r.residual, x - (0.5 * prior) / 0.5);
    EXPECT_EQ(r.pr, 0.0);
    EXPECT_EQ(r.pa, 0.5);

    p.mva = -0.5;  // < msa: A never acts, no posterior
    r = kzrv::equilibrium_residual(x, p);
    EXPECT_TRUE(std::isnan(r.residual));
    EXPECT_EQ(r.pr, 0.0);
    EXPECT_EQ(r.pa, 0.0);

    p.mva = nan;  // a NaN mean counts as a tie
    r = kzrv::equilibrium_residual(x, p);
    EXPECT_EQ(r.pa, 0.5);
    EXPECT_EQ(r.residual, x - (0.5 * prior) / 0.5);
  }
  // A NaN prior only matters when A acts: pa = 0 never evaluates it.
  p.mva = -0.5;
  p.sawa = 5.0;  // Var(w_A - a_A) < 0: the prior is NaN
  EXPECT_EQ(kzrv::equilibrium_residual(0.0, p).pa, 0.0);
}

TEST(EquilibriumResidual, FullResponseAtZeroWeighsByOne) {
  Params p = base();  // mvb 1 > mcb 0: pr(0) = 1
  const kzrv::Residual r = kzrv::equilibrium_residual(0.0, p);
  const double pc = kzrv::pc(1.0, p), pfn = kzrv::pfn(1.0, p);
  EXPECT_EQ(r.pr, 1.0);
  EXPECT_EQ(r.pa, pc + pfn);
  EXPECT_EQ(r.residual, 0.0 - pfn / (pc + pfn));
  // At q = 1 A compares max(a, w) with msa, so pa = P(max(a_A, w_A) > msa).
  EXPECT_GT(r.pa, 0.0);
  EXPECT_LT(r.pa, 1.0);
}

TEST(EquilibriumResidual, GeneralBeliefWeighsByTheResponse) {
  const Params p = base();
  for (double x : {1e-300, 0.25, 0.6, 1.0}) {
    const double q = kzrv::response_probability(x, p);
    const double pc = kzrv::pc(q, p), pfn = kzrv::pfn(q, p);
    const kzrv::Residual r = kzrv::equilibrium_residual(x, p);
    EXPECT_EQ(r.pr, q);
    EXPECT_EQ(r.pa, pc + pfn);
    EXPECT_EQ(r.residual, x - pfn / (pc + pfn)) << x;
    EXPECT_NE(r.residual, x - kzrv::pfn(x, p) / (kzrv::pc(x, p) + kzrv::pfn(x, p)));
  }
  const kzrv::Residual r = kzrv::equilibrium_residual(nan, p);  // NaN pr: the general branch
  EXPECT_TRUE(std::isnan(r.pr));
  EXPECT_TRUE(std::isnan(r.residual));
}

TEST(EquilibriumResidual, UnderflowOfTheResponseIsItsLimitNotTheZeroBranch) {
  Params p = base();
  p.mvb = p.mwb = -40.0;  // m / v^0.5 well below -38 for every x in (0, 1]
  p.mva = 0.5;
  // pr underflows, but the model's pr is positive: the joint probabilities
  // are those at weight 0, their limit, not A's action on the means.
  for (double x : {0.3, 1.0}) {
    const kzrv::Residual r = kzrv::equilibrium_residual(x, p);
    EXPECT_EQ(r.pr, 0.0);
    EXPECT_TRUE(kzrv::response_underflows(x, p));
    EXPECT_EQ(r.pa, kzrv::pc(0.0, p) + kzrv::pfn(0.0, p));
    EXPECT_EQ(r.residual, x - kzrv::pfn(0.0, p) / r.pa);
    EXPECT_NE(r.residual, x - kzrv::pf_prior(p));
  }
  // The zero branch stays where pr is 0 in the model: at belief 0.
  EXPECT_FALSE(kzrv::response_underflows(0.0, p));
  EXPECT_EQ(kzrv::equilibrium_residual(0.0, p).residual, -kzrv::pf_prior(p));
}

TEST(Equilibrium, AgreesWithTheHighPrecisionEquilibrium) {
  double worst_x = 0, worst_pr = 0, worst_pa = 0, worst_prior = 0;
  for (const RefRow& row : reference) {
    const Params p = kzrv::resolve(row.set, kzrv::Layout::standard());
    const kzrv::Equilibrium e = kzrv::solve_equilibrium(p, 1e-10);
    worst_x = std::max(worst_x, std::fabs(e.x - row.x));
    worst_pr = std::max(worst_pr, std::fabs(e.pr - row.pr));
    worst_pa = std::max(worst_pa, std::fabs(e.pa - row.pa));
    worst_prior = std::max(worst_prior, std::fabs(e.prior - row.prior));
    EXPECT_NEAR(e.x, row.x, 5e-7) << "set with msa " << row.set[0];
    EXPECT_NEAR(e.pr, row.pr, 5e-7);
    EXPECT_NEAR(e.pa, row.pa, 5e-7);
    EXPECT_NEAR(e.prior, row.prior, 1e-15);
    // The reported point is a root to the root finder's tolerance.
    EXPECT_LT(std::fabs(kzrv::equilibrium_residual(e.x, p).residual), 1e-9);
  }
  std::printf("equilibrium vs mpmath (%zu sets): max |dx*| %.3g, |dpr| %.3g, |dpa| %.3g, |dprior| %.3g\n",
              std::size(reference), worst_x, worst_pr, worst_pa, worst_prior);
}

const RefRow lower_end_reference[] = {
#include "reference/lower_end_table.inc"
};

TEST(Equilibrium, UnderflowingResponseFindsTheExactRoot) {
  // B's response underflows on a stretch of small beliefs beyond 0 (and at
  // the root: pr(x*) down to 6e-77) and A, acting on the means, would never
  // act there.  With the joint probabilities at their limit r is a number
  // from 2^-1022 on, and both methods find the model's root.
  for (const RefRow& row : lower_end_reference) {
    const Params p = kzrv::resolve(row.set, kzrv::Layout::standard());
    EXPECT_FALSE(std::isnan(kzrv::equilibrium_residual(kzrv::search_start_above_zero, p).residual));
    const kzrv::EquilibriumReport r = kzrv::report_equilibrium(p, 1e-10);
    EXPECT_NEAR(r.eq.x, row.x, 5e-7);  // the five-point method's error
    EXPECT_EQ(r.status, kzrv::Status::root);
    EXPECT_TRUE(r.nan_at_zero);
    EXPECT_TRUE(r.bracketed);
    EXPECT_EQ(r.eq.x, kzrv::solve_equilibrium(p, 1e-10).x);
    const kzrv::RefinedReport f = kzrv::solve_refined(p, 1e-14);
    EXPECT_NEAR(f.report.eq.x, row.x, 1e-14);
    EXPECT_EQ(f.report.status, kzrv::Status::root);
  }
  // With A's v also without variance (below A's threshold) A never acts at
  // weight 0: r is NaN on the stretch where pr underflows, and the search
  // starts at the first double where r is a number, found on the NaN
  // boundary, for both methods.  There w_A, of smaller variance than a_A,
  // is far less likely to clear the threshold: the posterior is about 0 and
  // r about x > 0, an end, not a root.
  Params p = kzrv::resolve(lower_end_reference[0].set, kzrv::Layout::standard());
  p.svva = p.svaa = p.svwa = 0.0;
  const kzrv::PreparedResidual legacy(p);
  const kzrv::RefinedResidual refined(p);
  auto refined_point = [&](double x) { return refined.without_slope(x); };
  const auto legacy_start = kzrv::search_interval(legacy);
  const auto refined_start = kzrv::search_interval(refined_point);
  for (const double lo : {legacy_start.lo, refined_start.lo}) EXPECT_GT(lo, 0.1);
  EXPECT_TRUE(legacy_start.defined && refined_start.defined);
  EXPECT_TRUE(std::isnan(legacy(std::nextafter(legacy_start.lo, 0.0)).residual));
  EXPECT_TRUE(std::isnan(refined_point(std::nextafter(refined_start.lo, 0.0)).residual));
  EXPECT_EQ(kzrv::report_equilibrium(p, 1e-12).status, kzrv::Status::end);
  EXPECT_EQ(kzrv::solve_refined(refined, 1e-14).report.status, kzrv::Status::end);
}

struct UnderflowRow {
  double set[14];
  int count;
  double roots[3][3];  // x, pr(x), pa(x)
};

const UnderflowRow underflow_reference[] = {
#include "reference/underflow_table.inc"
};

TEST(Equilibrium, NoRootWhereOnlyTheResponseUnderflows) {
  // pr(x) underflows on a stretch of beliefs that holds the prior, where A
  // acting on the means alone would make x = prior a root: every root either
  // method lists is one of the model's, and the solve finds one of them.
  for (const UnderflowRow& row : underflow_reference) {
    const Params p = kzrv::resolve(row.set, kzrv::Layout::standard());
    for (const bool refined : {false, true}) {
      const double err = refined ? 1e-13 : 5e-7;
      double roots[4 * 8];
      const std::int64_t n = refined ? kzrv::find_equilibria_refined(p, 1e-14, 200, roots, 8, nullptr)
                                     : kzrv::find_equilibria(p, 1e-12, 200, roots, 8);
      ASSERT_EQ(n, row.count) << "prior " << kzrv::pf_prior(p) << " refined " << refined;
      for (int i = 0; i < row.count; ++i) EXPECT_NEAR(roots[4 * i], row.roots[i][0], err);
      const kzrv::EquilibriumReport r = refined ? kzrv::solve_refined(p, 1e-14).report
                                                : kzrv::report_equilibrium(p, 1e-12);
      EXPECT_EQ(r.status, kzrv::Status::root);
      double nearest = 1.0;
      for (int i = 0; i < row.count; ++i) nearest = std::fmin(nearest, std::fabs(r.eq.x - row.roots[i][0]));
      EXPECT_LE(nearest, err) << "x* " << r.eq.x << " refined " << refined;
      EXPECT_GT(std::fabs(r.eq.x - kzrv::pf_prior(p)), 1e-4);  // not the phantom at the prior
    }
  }
}

TEST(Equilibrium, NaNAtBeliefZeroFindsTheRootAboveZero) {
  // pr(0) = 0 and mva < msa: A never acts at belief 0 and r(0) is NaN.  The
  // search runs on [2^-1022, 1], where r is defined and brackets the root.
  for (const RefRow& row : nan_at_zero_reference) {
    const Params p = kzrv::resolve(row.set, kzrv::Layout::standard());
    ASSERT_TRUE(std::isnan(kzrv::equilibrium_residual(0.0, p).residual));
    for (double tol : {1e-10, 1e-6}) {
      const kzrv::EquilibriumReport r = kzrv::report_equilibrium(p, tol);
      EXPECT_NEAR(r.eq.x, row.x, 5e-7 + tol) << "set with msa " << row.set[0] << " tol " << tol;
      EXPECT_NEAR(r.eq.pr, row.pr, 5e-7 + 10 * tol);
      EXPECT_NEAR(r.eq.pa, row.pa, 5e-7 + 10 * tol);
      EXPECT_NEAR(r.eq.prior, row.prior, 1e-15);
      EXPECT_TRUE(r.nan_at_zero);
      EXPECT_TRUE(r.bracketed);
      EXPECT_EQ(r.status, kzrv::Status::root);
      EXPECT_EQ(r.eq.x, kzrv::solve_equilibrium(p, tol).x);
    }
  }
}

TEST(Equilibrium, NaNEverywhereIsUndefinedNotARoot) {
  // B's response underflows at every belief and A, its v without variance
  // below its threshold, never acts at weight 0: r is NaN on all of
  // [0, 1]; no interior point is passed off as an equilibrium.
  Params p = base();
  p.msa = 0.5;
  p.mcb = 50.0;
  p.svva = p.svaa = p.svwa = 0.0;
  const kzrv::EquilibriumReport r = kzrv::report_equilibrium(p, 1e-10);
  EXPECT_TRUE(r.nan_at_zero);
  EXPECT_FALSE(r.bracketed);
  EXPECT_TRUE(std::isnan(r.residual));
  EXPECT_TRUE(std::isnan(r.eq.x));
  EXPECT_EQ(r.status, kzrv::Status::undefined);
  // lib_kZRV's solve keeps its answer on [2^-1022, 1] for such a set.
  const double x = kzrv::solve_equilibrium(p, 1e-10).x;
  EXPECT_TRUE(x > 0.0 && x < 1.0) << x;
}

// A party A whose v and w have no variance (1e-300) makes pa and the
// posterior steps in the weight q: the residual jumps, and the root
// finder closes its bracket on the jump.
TEST(Equilibrium, BracketClosedOnAJumpIsNotARoot) {
  // msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
  const Params jump{0.11, 0.47, -0.34, -0.02, 1e-300, 0.0, 0.0, 0.0, 1e-300,
                    -0.26, -0.71, 1.25, 1.18, 0.35};
  const kzrv::EquilibriumReport r = kzrv::report_equilibrium(jump, 1e-10);
  EXPECT_TRUE(r.bracketed);
  EXPECT_GT(std::fabs(r.residual), 1e-2);
  EXPECT_EQ(r.status, kzrv::Status::jump);
  // Either side of x* the residual has opposite signs and both are far
  // from 0: a discontinuity, not a steep root.
  const double below = kzrv::equilibrium_residual(r.eq.x - 1e-9, jump).residual;
  const double above = kzrv::equilibrium_residual(r.eq.x + 1e-9, jump).residual;
  EXPECT_GT(std::fabs(below), 1e-2);
  EXPECT_GT(std::fabs(above), 1e-2);
  EXPECT_LT(below * above, 0.0);
}

TEST(Equilibrium, StatusRule) {
  using kzrv::Place;
  using kzrv::Status;
  constexpr double five = kzrv::five_point_error, refined = kzrv::refined_error;
  struct Case {
    bool bracketed;
    double residual, pa, tol;
    Status want;
    double slope = nan;  // dr/dx at x* (NaN: not known)
    double error = five;
    Place place = Place::inside;
  } cases[] = {
      {true, 0.0, 0.5, 1e-10, Status::root},
      {false, 0.0, 0.5, 1e-10, Status::root},
      {true, 1.0e-6, 1.0, 1e-10, Status::root},
      {true, -1.2e-6, 1.0, 1e-10, Status::jump},
      {true, -1.9e-6, 0.0017, 1e-10, Status::root},  // the posterior's error grows as 1 / pa
      {true, 0.38, 0.6, 1e-10, Status::jump},
      {false, -0.2, 0.6, 1e-10, Status::end},
      {false, 3e-14, 0.1, 1e-10, Status::root},
      {false, nan, 0.0, 1e-10, Status::end},
      {true, nan, 0.0, 1e-10, Status::jump},
      {true, 0.1, nan, 1e-10, Status::jump},
      {true, 5e-4, 1.0, 1e-6, Status::jump},     // without a slope the tolerance's share is capped
      {true, 1.9e-6, 1.0, 1e-6, Status::root},
      {false, 0.40, 0.5, 1.0, Status::end},      // a loose tolerance is no excuse
      // x* within 2 tol of a sign change: r within 2 tol |dr/dx|, at every tolerance
      {true, 2.3e-3, 1.0, 1e-3, Status::root, 1.2},
      {true, 6e-3, 1.0, 1e-3, Status::jump, 1.2},
      {true, 9e-5, 1e-9, 1e-10, Status::root, nan, refined},  // the floor's share is capped at 1e-4
      {true, 2e-4, 1e-9, 1e-10, Status::jump, nan, refined},
      // the five-point error over pa beyond the cap: not established for the model
      {true, 9e-5, 1e-9, 1e-10, Status::unverified},
      {true, 1e-12, 2e-51, 1e-10, Status::unverified, 1.0},
      {true, 1e-12, 2e-3, 1e-10, Status::root, 1.0},
      {true, 5e-4, 1.0, nan, Status::jump},
      {true, 2e-6, 1.0, -1.0, Status::jump},
      // the lower end: r(lo) = 0, or negative within the step and the method's error
      {true, -1e-7, 0.5, 1e-10, Status::root, 1.0, five, Place::lower_end},
      {true, -1e-7, 0.5, 1e-10, Status::jump, 1.0, refined, Place::lower_end},
      {false, -1e-7, 0.5, 1e-10, Status::end, nan, refined, Place::lower_end},
      {false, 2.2250738585072014e-308, 1.0, 1e-10, Status::end, 1.0, refined, Place::lower_end},
      {false, 0.0, 1.0, 1e-10, Status::root, nan, refined, Place::lower_end},
      // the upper end: a posterior that rounds to just above 1
      {false, -1.1e-16, 0.3, 0.0, Status::root, nan, refined, Place::upper_end},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kzrv::classify_root(c.bracketed, c.residual, c.pa, c.tol, c.slope, c.error, c.place),
              c.want)
        << c.bracketed << " " << c.residual << " " << c.pa << " " << c.tol << " " << c.slope;
}

TEST(Equilibrium, ExactZeroAtBeliefZeroGivesZero) {
  // pr(0) = 0, A acts on v_A, and the prior underflows to 0: r(0) = 0 - 0 / 1.
  Params p = base();
  p.mvb = -1.0;
  p.mva = 0.5;
  p.mwa = -60.0;
  ASSERT_EQ(kzrv::equilibrium_residual(0.0, p).residual, 0.0);
  ASSERT_NE(kzrv::equilibrium_residual(1.0, p).residual, 0.0);
  const kzrv::Equilibrium e = kzrv::solve_equilibrium(p, 1e-10);
  EXPECT_EQ(e.x, 0.0);
  EXPECT_EQ(e.pr, 0.0);
  EXPECT_EQ(e.pa, 1.0);
  EXPECT_EQ(e.prior, 0.0);
}

TEST(Equilibrium, HostileTolerancesReturn) {
  const Params p = kzrv::resolve(reference[0].set, kzrv::Layout::standard());
  const kzrv::Equilibrium zero = kzrv::solve_equilibrium(p, 0.0);
  EXPECT_NEAR(zero.x, reference[0].x, 5e-7);
  for (double tol : {nan, -1.0, -std::numeric_limits<double>::infinity()}) {
    const kzrv::Equilibrium e = kzrv::solve_equilibrium(p, tol);
    EXPECT_EQ(e.x, zero.x) << tol;
  }
  const kzrv::Equilibrium wide = kzrv::solve_equilibrium(p, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(wide.x == 0.0 || wide.x == 1.0);
}

TEST(Equilibrium, LegacyRootBeyondItsErrorIsUnverified) {
  // A's threshold 14.5 deviations up: pa(x*) ~ 2e-51, where the five-point
  // method's 1.5e-7 is no bound on the posterior.  Its x* is a root of its
  // own residual only: the refined method's root, whose residual is
  // accurate relative to pa, lies 2e-3 away, where the slope 2.1 makes the
  // model's r at the legacy x* about 5e-3.
  Params p = base();
  p.msa = 14.53;
  const kzrv::EquilibriumReport legacy = kzrv::report_equilibrium(p, 1e-10);
  EXPECT_EQ(legacy.status, kzrv::Status::unverified);
  EXPECT_LT(legacy.eq.pa, 1e-50);
  const kzrv::RefinedReport refined = kzrv::solve_refined(p, 1e-14);
  EXPECT_EQ(refined.report.status, kzrv::Status::root);
  EXPECT_GT(std::fabs(refined.report.eq.x - legacy.eq.x), 1e-3);
  EXPECT_GT(std::fabs(kzrv::RefinedResidual(p).value(legacy.eq.x).residual), 1e-3);
  EXPECT_NEAR(legacy.slope, refined.report.slope, 0.1);
}

TEST(Equilibrium, ZeroVarianceEndsAreNoRoots) {
  // A's v and w without variance, w below A's threshold: pfn(q) = 0 at every
  // weight, so the model's posterior is 0 and r(x) = x wherever A acts.
  // At belief 0 B never responds and A never acts (r(0) = 0/0): r = x > 0
  // on the whole interval, and 2^-1022 is its lower end, not a root.
  // msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
  const Params p{0.5, 0.0, 0.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 1.0, 1.0, 0.0};
  const kzrv::EquilibriumReport legacy = kzrv::report_equilibrium(p, 1e-10);
  const kzrv::RefinedReport refined = kzrv::solve_refined(p, 1e-10);
  for (const kzrv::EquilibriumReport* r : {&legacy, &refined.report}) {
    EXPECT_EQ(r->eq.x, kzrv::search_start_above_zero);
    EXPECT_EQ(r->residual, r->eq.x);
    EXPECT_EQ(r->status, kzrv::Status::end);
  }
  double roots[4 * 4];
  EXPECT_EQ(kzrv::find_equilibria(p, 1e-10, 100, roots, 4), 0);
  EXPECT_EQ(kzrv::find_equilibria_refined(p, 1e-10, 100, roots, 4, nullptr), 0);
}

TEST(Equilibrium, ExtremeScalesHaveTheirClosedForm) {
  // Every mean, threshold and variance at s, the correlation terms 0: the
  // standardised limits are 0, pr = 1/2 above belief 0, and the posterior is
  // (1/4 + asin(1/sqrt 2) / (2 pi)) / (1/2 + asin(1/sqrt 2) / (2 pi)) = 3/5
  // (hostile_model_test.cpp derives it).
  for (const double s : {1e155, 1e300, std::numeric_limits<double>::max()}) {
    const Params p{s, s, s, s, s, 0.0, 0.0, 0.0, s, s, s, s, s, 0.0};
    const kzrv::EquilibriumReport legacy = kzrv::report_equilibrium(p, 1e-10);
    EXPECT_NEAR(legacy.eq.x, 0.6, 1e-7) << s;
    EXPECT_EQ(legacy.status, kzrv::Status::root) << s;
    const kzrv::RefinedReport refined = kzrv::solve_refined(p, 1e-14);
    EXPECT_NEAR(refined.report.eq.x, 0.6, 1e-15) << s;
    EXPECT_EQ(refined.report.eq.pr, 0.5) << s;
    EXPECT_EQ(refined.report.status, kzrv::Status::root) << s;
  }
  // With A's v and w correlated: the set near DBL_MAX and the same set with
  // its means scaled by 2^-400 and its variances by 2^-800 have the same
  // standardised quantities (the unit variances of a_A and w_B are nothing
  // at either scale), so the same x*, pr, pa and dr/dx, bit for bit.
  const double m = 0.9 * std::numeric_limits<double>::max(), k = 0x1p-400;
  const Params big{m, m, m, m, 0.64 * m, 0.0, -0.3 * m, 0.0, 0.81 * m, m, m, m, 0.75 * m, 0.0};
  Params small = big;
  for (double* v : {&small.msa, &small.mva, &small.maa, &small.mwa, &small.mcb, &small.mvb, &small.mwb})
    *v *= k;
  for (double* v : {&small.svva, &small.svwa, &small.swwa, &small.svvb}) *v *= k * k;
  const kzrv::RefinedReport a = kzrv::solve_refined(big, 1e-14), b = kzrv::solve_refined(small, 1e-14);
  EXPECT_EQ(a.report.status, kzrv::Status::root);
  EXPECT_EQ(a.report.eq.x, b.report.eq.x);
  EXPECT_EQ(a.report.eq.pa, b.report.eq.pa);
  EXPECT_EQ(a.report.slope, b.report.slope);
  EXPECT_EQ(kzrv::report_equilibrium(big, 1e-12).eq.x, kzrv::report_equilibrium(small, 1e-12).eq.x);
}

}  // namespace
