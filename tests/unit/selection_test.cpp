// The selection rules on the set with three equilibria over mcb in
// (-0.481, 0.0209), against the exact branches (mpmath,
// tests/reference/gen_branches.py): lowest and highest are the outer
// branches and jump only where one ends at a fold; follow stays on its
// branch and reports the fold where it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/solve_set.hpp"
#include "tests/support/branch_table.hpp"

namespace {

constexpr double readme[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
constexpr int lower = 0, middle = 1, upper = 2;                 // rows of branch_rows
constexpr int fold_middle_upper = 0, fold_lower_middle = 1;     // rows of fold_rows

std::vector<double> at_mcb(double mcb) {
  std::vector<double> s(readme, readme + 14);
  s[kzrv::q_mcb] = mcb;
  return s;
}

kzrv::SetSolution solve(double mcb, kzrv::Method m, kzrv::Selection sel,
                        const kzrv::FollowStart* start = nullptr) {
  const std::vector<double> s = at_mcb(mcb);
  return kzrv::solve_set(s.data(), kzrv::Layout::standard(), {1e-12, m, 1000, sel}, start, nullptr);
}

struct OuterCase {
  kzrv::Method method;
  kzrv::Selection select;
  int branch;
  double accuracy;  // the method's: the five-point one's pa error divided by pa
};

class OuterBranches : public ::testing::TestWithParam<OuterCase> {};

TEST_P(OuterBranches, AreTheExactOnes) {
  const OuterCase c = GetParam();
  const BranchRow& b = branch_rows[c.branch];
  for (double mcb = -0.3; mcb <= -0.05; mcb += 0.0125) {
    const kzrv::SetSolution s = solve(mcb, c.method, c.select);
    EXPECT_EQ(s.report.status, kzrv::Status::root) << mcb;
    EXPECT_NEAR(s.report.eq.x, b(mcb), c.accuracy) << mcb;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OuterBranches,
    ::testing::Values(OuterCase{kzrv::Method::refined, kzrv::Selection::lowest, lower, 1e-12},
                      OuterCase{kzrv::Method::refined, kzrv::Selection::highest, upper, 1e-12},
                      OuterCase{kzrv::Method::legacy, kzrv::Selection::lowest, lower, 1e-7},
                      OuterCase{kzrv::Method::legacy, kzrv::Selection::highest, upper, 1e-7}));

// Over mcb in [-0.6, 0.3] by steps of 0.005, lowest and highest move by
// less than 0.02 a step except once: across the fold where their branch
// ends (the lower one's at -0.481, the upper one's at 0.0209).
TEST(Selection, LowestAndHighestJumpOnlyAtTheirFolds) {
  const struct {
    kzrv::Selection select;
    int fold;
  } cases[] = {{kzrv::Selection::lowest, fold_lower_middle},
               {kzrv::Selection::highest, fold_middle_upper}};
  for (const auto& c : cases) {
    const double fold = fold_rows[c.fold].theta;
    int jumps = 0;
    double before = solve(-0.6, kzrv::Method::refined, c.select).report.eq.x;
    for (int k = 1; k <= 180; ++k) {
      const double mcb = -0.6 + 0.005 * k;
      const kzrv::SetSolution s = solve(mcb, kzrv::Method::refined, c.select);
      ASSERT_EQ(s.report.status, kzrv::Status::root) << mcb;
      if (std::fabs(s.report.eq.x - before) > 0.02) {
        ++jumps;
        EXPECT_TRUE(mcb - 0.005 < fold && fold < mcb) << "a jump at " << mcb;
      }
      before = s.report.eq.x;
    }
    EXPECT_EQ(jumps, 1);
  }
}

// follow in steps of 0.01 of mcb, each from the step before, as an
// optimiser's iterates: on its branch to within 1e-12 where the exact one
// is tabulated, then the fold, where the exact one lies.
TEST(Selection, FollowStaysOnItsBranchAndReportsTheFold) {
  const struct {
    int branch;
    double from, to;  // mcb, from a point of the branch's table
    int fold;         // the fold it ends at, or -1: it reaches `to`
  } cases[] = {{middle, -0.3, 0.3, fold_middle_upper},
               {middle, -0.05, -0.6, fold_lower_middle},
               {upper, -0.05, -0.6, -1},
               {lower, -0.3, 0.3, -1}};
  for (const auto& c : cases) {
    const BranchRow& b = branch_rows[c.branch];
    const double step = c.to > c.from ? 0.01 : -0.01;
    double mcb = c.from, x = b(c.from);
    bool folded = false;
    while (!folded && (step > 0 ? mcb < c.to - 1e-9 : mcb > c.to + 1e-9)) {
      const std::vector<double> start = at_mcb(mcb);
      const kzrv::FollowStart from{start.data(), x};
      const double next = mcb + step;
      const kzrv::SetSolution s = solve(next, kzrv::Method::refined, kzrv::Selection::follow, &from);
      if (s.report.status == kzrv::Status::fold) {
        ASSERT_GE(c.fold, 0) << "a fold at " << next;
        const FoldRow& f = fold_rows[c.fold];
        EXPECT_NEAR(mcb + s.fold_t * step, f.theta, 1e-10);
        EXPECT_NEAR(s.fold_x, f.x, 1e-8);
        EXPECT_TRUE(std::isnan(s.report.eq.x));
        folded = true;
        continue;
      }
      ASSERT_EQ(s.report.status, kzrv::Status::root) << next;
      EXPECT_TRUE(std::isnan(s.fold_t));
      if (next >= b.lo && next <= b.hi) {
        EXPECT_NEAR(s.report.eq.x, b(next), 1e-12) << next;
      }
      mcb = next;
      x = s.report.eq.x;
    }
    EXPECT_EQ(folded, c.fold >= 0);
  }
}

}  // namespace
