// Branches of equilibria against the exact model (mpmath at 30 digits,
// tests/reference/gen_branches.py): the points of a branch against
// Chebyshev interpolants of the exact x*(theta), the folds against exact
// solutions of g = dg/dx = 0, and the statuses of branches that turn at a
// fold, appear inside the range, appear at its far end or leave the valid
// region.
#include "model/branches.hpp"
#include "model/equilibria.hpp"
#include "model/refined_residual.hpp"
#include "model/validate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/branch_table.hpp"
#include "tests/support/random_sets.hpp"

namespace {

using kzrv::BranchOrigin;
using kzrv::BranchStatus;

struct Collected final : kzrv::BranchSink {
  std::vector<kzrv::BranchPoint> points;
  std::vector<kzrv::BranchFold> folds;
  std::vector<kzrv::BranchRecord> branches;
  kzrv::BranchCounts counts{};

  void point(std::int64_t i, const kzrv::BranchPoint& p) noexcept override {
    EXPECT_EQ(i, static_cast<std::int64_t>(points.size()));
    points.push_back(p);
  }
  void fold(std::int64_t i, const kzrv::BranchFold& f) noexcept override {
    EXPECT_EQ(i, static_cast<std::int64_t>(folds.size()));
    folds.push_back(f);
  }
  void branch(std::int64_t i, const kzrv::BranchRecord& b) noexcept override {
    EXPECT_EQ(i, static_cast<std::int64_t>(branches.size()));
    branches.push_back(b);
  }
  std::vector<kzrv::BranchPoint> of(std::int32_t b) const {
    std::vector<kzrv::BranchPoint> out;
    for (const auto& p : points)
      if (p.branch == b) out.push_back(p);
    return out;
  }
};

constexpr double readme[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};

Collected follow(const double* set, int q, double from, double to,
                 const kzrv::BranchOptions& o = {}) {
  Collected c;
  c.counts = kzrv::follow_branches(kzrv::resolve(set, kzrv::Layout::standard()), q, from, to, o, c);
  EXPECT_EQ(c.counts.points, static_cast<std::int64_t>(c.points.size()));
  EXPECT_EQ(c.counts.folds, static_cast<std::int64_t>(c.folds.size()));
  EXPECT_EQ(c.counts.branches, static_cast<std::int64_t>(c.branches.size()));
  // Every branch's points are consecutive and carry its index.
  for (std::size_t b = 0; b < c.branches.size(); ++b)
    for (std::int64_t i = 0; i < c.branches[b].points; ++i)
      EXPECT_EQ(c.points[static_cast<std::size_t>(c.branches[b].first_point + i)].branch,
                static_cast<std::int32_t>(b));
  return c;
}

bool of_set(const BranchRow& row, const double* set, int q) {
  bool same = row.q == q;
  for (int i = 0; i < 14; ++i) same = same && row.set[i] == set[i];
  return same;
}

// The points of a run that follow a tabulated branch (within `other` of
// it, else they are of another equilibrium): how many, and the farthest.
struct OnBranch {
  int matched;
  double worst;
};
OnBranch on_branch(const Collected& c, const BranchRow& row, double other) {
  OnBranch out{0, 0.0};
  for (const kzrv::BranchPoint& p : c.points) {
    if (p.theta < row.lo || p.theta > row.hi) continue;
    const double d = std::fabs(p.x - row(p.theta));
    if (d > other) continue;
    ++out.matched;
    out.worst = std::fmax(out.worst, d);
  }
  return out;
}

const FoldRow& exact_fold(const double* set, int q, double near) {
  const FoldRow* best = nullptr;
  for (const FoldRow& f : fold_rows) {
    bool same = f.q == q;
    for (int i = 0; i < 14; ++i) same = same && f.set[i] == set[i];
    if (same && (best == nullptr || std::fabs(f.theta - near) < std::fabs(best->theta - near)))
      best = &f;
  }
  EXPECT_NE(best, nullptr);
  return *best;
}

// The folds of a run against the exact ones: theta to 1e-12, x to 1e-10
// (a fold's x is fixed only to first order by R_x, to about eps / R_xx).
void expect_exact_folds(const Collected& c, const double* set, int q) {
  for (const kzrv::BranchFold& f : c.folds) {
    const FoldRow& e = exact_fold(set, q, f.theta);
    EXPECT_NEAR(f.theta, e.theta, 1e-12);
    EXPECT_NEAR(f.x, e.x, 1e-10);
  }
}

// Steps of the default size take two evaluations a point, short ones one
// (the Newton step from the predictor is then below 0.01 sqrt(tol)).
class BranchPoints : public ::testing::TestWithParam<double> {};

TEST_P(BranchPoints, LieOnTheExactBranches) {
  kzrv::BranchOptions o;
  o.max_step = GetParam();
  const Collected c = follow(readme, kzrv::q_mcb, -0.3, 0.3, o);
  for (const BranchRow& row : branch_rows) {
    if (!of_set(row, readme, kzrv::q_mcb)) continue;
    const OnBranch b = on_branch(c, row, 1e-6);
    EXPECT_GE(b.matched, 20) << row.c[0];
    EXPECT_LE(b.worst, 1e-12) << row.c[0];
  }
  // Each point is one of the three equilibria of the table where they are.
  for (const kzrv::BranchPoint& p : c.points) {
    if (p.theta > -0.05) continue;
    double nearest = 1.0;
    for (const BranchRow& row : branch_rows)
      if (of_set(row, readme, kzrv::q_mcb)) nearest = std::fmin(nearest, std::fabs(p.x - row(p.theta)));
    EXPECT_LE(nearest, 1e-12) << p.theta << " " << p.x;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, BranchPoints, ::testing::Values(0.01, 0.001));

TEST(Branches, FollowedThroughAFold) {
  const Collected c = follow(readme, kzrv::q_mcb, -0.3, 0.3);
  ASSERT_EQ(c.counts.start_equilibria, 3);
  ASSERT_EQ(c.branches.size(), 3u);
  ASSERT_EQ(c.folds.size(), 1u);
  const auto& b = c.branches;
  EXPECT_EQ(b[0].status, BranchStatus::complete);
  EXPECT_EQ(b[1].status, BranchStatus::fold);
  EXPECT_EQ(b[2].status, BranchStatus::reached_start);
  for (const auto& r : b) EXPECT_EQ(r.found, BranchOrigin::start_scan);
  EXPECT_EQ(b[2].previous, 1);
  EXPECT_EQ(c.folds[0].branch_a, 1);
  EXPECT_EQ(c.folds[0].branch_b, 2);
  expect_exact_folds(c, readme, kzrv::q_mcb);
  // The middle equilibrium turns into the upper one, which it meets at the
  // fold, and comes back to theta = from there.
  const kzrv::BranchPoint end = c.points[static_cast<std::size_t>(b[2].first_point + b[2].points - 1)];
  EXPECT_EQ(end.theta, -0.3);
  EXPECT_NEAR(end.x, branch_rows[2](-0.3), 1e-12);
  const kzrv::BranchPoint last = c.points[static_cast<std::size_t>(b[0].first_point + b[0].points - 1)];
  EXPECT_EQ(last.theta, 0.3);
  EXPECT_NEAR(last.x, branch_rows[0](0.3), 1e-12);
  // The fold is the last point of branch 1 and the first of branch 2.
  const kzrv::BranchPoint f1 = c.points[static_cast<std::size_t>(b[2].first_point - 1)];
  const kzrv::BranchPoint f2 = c.points[static_cast<std::size_t>(b[2].first_point)];
  EXPECT_EQ(f1.theta, c.folds[0].theta);
  EXPECT_EQ(f2.x, c.folds[0].x);
  EXPECT_LT(std::fabs(f1.dr_dx), 1e-6);
  // The outer equilibria attract the belief iteration, the middle one repels.
  for (const auto& p : c.of(0)) EXPECT_TRUE(p.stable);
  for (const auto& p : c.of(1)) {
    if (p.theta < 0.0) {
      EXPECT_FALSE(p.stable) << p.theta;
    }
  }
  for (const auto& p : c.of(2)) {
    if (p.theta < 0.0) {
      EXPECT_TRUE(p.stable) << p.theta;
    }
  }
}

TEST(Branches, AnSCurveTurnsTwice) {
  const Collected c = follow(readme, kzrv::q_mcb, -1.0, 0.3);
  ASSERT_EQ(c.counts.start_equilibria, 1);
  ASSERT_EQ(c.branches.size(), 3u);
  ASSERT_EQ(c.folds.size(), 2u);
  EXPECT_EQ(c.branches[0].status, BranchStatus::fold);
  EXPECT_EQ(c.branches[1].status, BranchStatus::fold);
  EXPECT_EQ(c.branches[2].status, BranchStatus::complete);
  expect_exact_folds(c, readme, kzrv::q_mcb);
  EXPECT_GT(c.folds[0].theta, c.folds[1].theta);
}

TEST(Branches, APairAppearingTowardsTheFarEndIsFoundThere) {
  const Collected c = follow(readme, kzrv::q_mcb, 0.3, -0.3);
  ASSERT_EQ(c.counts.start_equilibria, 1);
  ASSERT_EQ(c.branches.size(), 3u);
  EXPECT_EQ(c.branches[0].found, BranchOrigin::start_scan);
  EXPECT_EQ(c.branches[0].status, BranchStatus::complete);
  EXPECT_EQ(c.branches[1].found, BranchOrigin::end_scan);
  EXPECT_EQ(c.branches[1].status, BranchStatus::fold);
  EXPECT_EQ(c.branches[2].found, BranchOrigin::end_scan);
  EXPECT_EQ(c.branches[2].status, BranchStatus::complete);
  ASSERT_EQ(c.folds.size(), 1u);
  expect_exact_folds(c, readme, kzrv::q_mcb);
}

TEST(Branches, APairInsideTheRangeIsFoundByTheInteriorScans) {
  // svaa from -0.5 to 0.95 leaves the valid region at svaa^2 = 3/4 (A's
  // covariance matrix singular there); the pair of lower equilibria appears
  // at a fold inside and lasts to that end: neither the start nor the end
  // scan sees it.
  double set[14];
  for (int i = 0; i < 14; ++i) set[i] = readme[i];
  set[kzrv::q_mcb] = -0.2;
  const double edge = std::sqrt(0.75);
  const Collected c = follow(set, kzrv::q_svaa, -0.5, 0.95);
  ASSERT_EQ(c.branches.size(), 3u);
  EXPECT_EQ(c.branches[0].found, BranchOrigin::start_scan);
  for (int b : {1, 2}) EXPECT_EQ(c.branches[b].found, BranchOrigin::interior_scan);
  for (int b : {0, 2}) {
    EXPECT_EQ(c.branches[b].status, BranchStatus::left_valid_region);
    EXPECT_NEAR(c.branches[b].theta_end, edge, 1e-15);
  }
  EXPECT_EQ(c.branches[1].status, BranchStatus::fold);
  EXPECT_NEAR(c.branches[1].theta_first, edge, 1e-15);
  ASSERT_EQ(c.folds.size(), 1u);
  expect_exact_folds(c, set, kzrv::q_svaa);
  for (const auto& p : c.points) EXPECT_LE(p.theta, edge + 1e-15);

  kzrv::BranchOptions none;
  none.scans = 0;
  const Collected alone = follow(set, kzrv::q_svaa, -0.5, 0.95, none);
  EXPECT_EQ(alone.branches.size(), 1u);
}

// Every equilibrium of the range lies on a branch: at 41 thetas across the
// valid part of the range, each root of a dense scan (10^4 intervals) at
// least 1/500 from the next lies within 2e-3 of the polyline of a branch
// in the plane (theta, x) (its chords stray from the curve by the
// curvature's sagitta, below 1e-3 at these steps).  On sets whose lower
// pair appears at a fold inside the range and lasts to the edge of the
// valid region, so that only the interior scans see it: without them the
// same check fails.
struct InnerPair {
  double set[14];
  int q;
  double from, to;
};

// The roots of the oracle scan at theta that no branch passes.
int missed_roots(const Collected& c, const kzrv::Params& p, int q, double theta) {
  double roots[4 * 64];
  const std::int64_t n = kzrv::find_equilibria_refined(kzrv::with_quantity(p, q, theta), 1e-12,
                                                       10000, roots, 64, nullptr);
  std::vector<double> x;
  for (std::int64_t i = 0; i < std::min<std::int64_t>(n, 64); ++i)
    if (std::fabs(roots[4 * i + 3]) <= 1e-8) x.push_back(roots[4 * i]);
  int missed = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double gap = std::fmin(i > 0 ? x[i] - x[i - 1] : 1.0,
                                 i + 1 < x.size() ? x[i + 1] - x[i] : 1.0);
    if (gap < 2e-3) continue;
    double nearest = INFINITY;
    for (std::size_t k = 0; k + 1 < c.points.size(); ++k) {
      const auto& a = c.points[k];
      const auto& b = c.points[k + 1];
      if (a.branch != b.branch) continue;
      // Distance from (theta, x_i) to the chord a -> b.
      const double du = b.theta - a.theta, dx = b.x - a.x, len2 = du * du + dx * dx;
      const double t = len2 > 0.0
                           ? std::clamp(((theta - a.theta) * du + (x[i] - a.x) * dx) / len2, 0.0, 1.0)
                           : 0.0;
      nearest = std::fmin(nearest, std::hypot(a.theta + t * du - theta, a.x + t * dx - x[i]));
    }
    missed += nearest <= 2e-3 ? 0 : 1;
  }
  return missed;
}

class InnerPairs : public ::testing::TestWithParam<InnerPair> {};

TEST_P(InnerPairs, EveryEquilibriumOfTheRangeLiesOnABranch) {
  const InnerPair s = GetParam();
  const kzrv::Params p = kzrv::resolve(s.set, kzrv::Layout::standard());
  kzrv::BranchOptions none;
  none.scans = 0;
  const Collected c = follow(s.set, s.q, s.from, s.to);
  const Collected ends = follow(s.set, s.q, s.from, s.to, none);
  int interior = 0, missed = 0, missed_without = 0, thetas = 0;
  for (const auto& b : c.branches) interior += b.found == BranchOrigin::interior_scan ? 1 : 0;
  for (int k = 0; k <= 40; ++k) {
    const double theta = s.from + (s.to - s.from) * k / 40.0;
    if (kzrv::validate(kzrv::with_quantity(p, s.q, theta)) != kzrv::valid_set) continue;
    ++thetas;
    missed += missed_roots(c, p, s.q, theta);
    missed_without += missed_roots(ends, p, s.q, theta);
  }
  EXPECT_GT(interior, 0);
  EXPECT_GT(thetas, 20);
  EXPECT_EQ(missed, 0);
  EXPECT_GT(missed_without, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InnerPairs,
    ::testing::Values(
        InnerPair{{1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, -0.2, -1.0, 1.0, 1.0, -0.98},
                  kzrv::q_svaa, -0.5, 0.95},
        InnerPair{{0.78, 0.08, 0.06, 0.63, 0.79, 0.5, -0.28, 0.05, 1.21, 0.0, -1.34, 1.27, 1.43, -1.02},
                  kzrv::q_sawa, -1.0, 1.0},
        InnerPair{{1.09, -0.02, 0.11, 0.55, 1.03, 0.24, -0.32, 0.01, 0.76, 0.03, -0.79, 1.1, 1.22, -1.1},
                  kzrv::q_svaa, -0.75, 1.25}));

TEST(Branches, AnUnderflowingResponseIsNoJump) {
  // mcb far above B's means: pr(x) = Phi((1 - mcb) / sqrt(x^2 + (1 - x)^2))
  // underflows to 0 from about mcb = 39 on.  The joint probabilities are
  // continuous in the weight, so r is: the one branch runs through to the
  // end of the range, where x* is the posterior at weight 0.
  const double set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 20.0, 1.0, 1.0, 1.0, 0.0};
  const Collected c = follow(set, kzrv::q_mcb, 20.0, 60.0);
  ASSERT_EQ(c.branches.size(), 1u);
  EXPECT_EQ(c.branches[0].status, BranchStatus::complete);
  kzrv::Params p = kzrv::resolve(set, kzrv::Layout::standard());
  p.mcb = 60.0;
  const kzrv::RefinedPoint at = kzrv::RefinedResidual(p).without_slope(0.5);
  ASSERT_EQ(at.pr, 0.0);
  const double limit = at.pfn / at.pa;
  const auto& last = c.points.back();
  EXPECT_EQ(last.pr, 0.0);
  EXPECT_NEAR(last.x, limit, 1e-12);
}

TEST(Branches, TheBudgetEndsTheBranchOnIt) {
  kzrv::BranchOptions o;
  o.max_points = 40;
  const Collected c = follow(readme, kzrv::q_mcb, -0.3, 0.3, o);
  ASSERT_EQ(c.branches.size(), 1u);
  EXPECT_EQ(c.branches[0].status, BranchStatus::budget);
  EXPECT_EQ(c.points.size(), 41u);  // the start and 40 steps
}

TEST(Branches, SecondDerivativesByDifferencesAgreeWithTheExactOnes) {
  for (const FoldRow& f : fold_rows) {
    const kzrv::Curvature k =
        kzrv::residual_curvature(kzrv::resolve(f.set, kzrv::Layout::standard()), f.q, f.theta, f.x);
    EXPECT_NEAR(k.r_xx, f.g_xx, 1e-8 * std::fabs(f.g_xx));
    EXPECT_NEAR(k.r_xtheta, f.g_xtheta, 1e-8 * std::fabs(f.g_xtheta));
  }
}

// No curve is followed twice: the middle point of every trace lies on no
// chord of another trace, on random sets, each quantity moved over a range
// of 3 to 5 that often leaves the valid region.  (A trace that failed to
// mark an equilibrium it passed would be followed again from that scan.)
TEST(Branches, NoCurveIsFollowedTwice) {
  kzrv::sets::RandomSets gen(7);
  int traces_from_scans = 0;
  for (int i = 0; i < 1500; ++i) {
    double set[14];
    gen.next(set);
    const int q = i % 14;
    const double from = set[q], to = from + ((i % 5) - 1.5) * 2.0;
    kzrv::BranchOptions o;
    o.grid = 200;
    const Collected c = follow(set, q, from, to, o);
    std::vector<int> trace(c.branches.size());
    for (std::size_t b = 0; b < c.branches.size(); ++b) {
      const int previous = c.branches[b].previous;
      trace[b] = previous >= 0 ? trace[static_cast<std::size_t>(previous)] : static_cast<int>(b);
      EXPECT_NE(c.branches[b].status, BranchStatus::budget);
    }
    for (std::size_t b = 0; b < c.branches.size(); ++b) {
      if (c.branches[b].previous >= 0 || c.branches[b].found == BranchOrigin::start_scan) continue;
      ++traces_from_scans;
      const auto mid = c.points[static_cast<std::size_t>(c.branches[b].first_point +
                                                         c.branches[b].points / 2)];
      for (std::size_t k = 0; k + 1 < c.points.size(); ++k) {
        const auto& p0 = c.points[k];
        const auto& p1 = c.points[k + 1];
        if (p0.branch != p1.branch || trace[static_cast<std::size_t>(p0.branch)] == trace[b]) continue;
        if ((p0.theta - mid.theta) * (p1.theta - mid.theta) > 0.0 || p0.theta == p1.theta) continue;
        const double x = p0.x + (mid.theta - p0.theta) / (p1.theta - p0.theta) * (p1.x - p0.x);
        EXPECT_GT(std::fabs(x - mid.x), 1e-4) << "set " << i << ", branch " << b;
      }
    }
  }
  EXPECT_GT(traces_from_scans, 0);
}

}  // namespace

namespace {

constexpr double batch[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};

// Ranges of any span, and tolerances up to the loosest accepted: every
// fold of the range found where the exact one lies, every point whose
// theta lies in a tabulated stretch within `near` of the exact branch it
// follows there (at least 5 of them a stretch), and no probability outside
// [0, 1].
struct SpanCase {
  const double* set;
  int q;
  double from, to, tol;
  std::size_t folds;  // the exact folds inside the range
  double near;
};

class BranchSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(BranchSpans, KeepEveryPointOnTheCurve) {
  const SpanCase s = GetParam();
  kzrv::BranchOptions o;
  o.tol = s.tol;
  const Collected c = follow(s.set, s.q, s.from, s.to, o);
  EXPECT_GE(c.counts.start_equilibria, 1);
  EXPECT_EQ(c.folds.size(), s.folds);
  expect_exact_folds(c, s.set, s.q);
  for (const auto& b : c.branches) EXPECT_NE(b.status, BranchStatus::fold_unresolved);
  for (const kzrv::BranchPoint& p : c.points) {
    EXPECT_TRUE(p.pr >= 0.0 && p.pr <= 1.0) << p.theta << " pr " << p.pr;
    EXPECT_TRUE(p.pa >= 0.0 && p.pa <= 1.0) << p.theta << " pa " << p.pa;
  }
  for (const BranchRow& row : branch_rows) {
    if (!of_set(row, s.set, s.q) || row.hi < std::fmin(s.from, s.to) || row.lo > std::fmax(s.from, s.to)) continue;
    const OnBranch b = on_branch(c, row, 1e-2);
    EXPECT_GE(b.matched, 5) << row.c[0];
    EXPECT_LE(b.worst, s.near) << row.c[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BranchSpans,
    ::testing::Values(SpanCase{readme, kzrv::q_mcb, -1e6, 1e6, 1e-12, 2, 1e-11},
                      SpanCase{readme, kzrv::q_mcb, -0.3, 1e300, 1e-12, 1, 1e-11},
                      SpanCase{batch, kzrv::q_svvb, 1e-300, 1e300, 1e-12, 0, 1e-11},
                      SpanCase{readme, kzrv::q_mcb, -0.3, 0.3, 1e-3, 1, 2e-3}));

}  // namespace
