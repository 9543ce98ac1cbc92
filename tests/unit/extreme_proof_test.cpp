// lowest and highest by the bracket solve with its proof beside the walk
// of the grid alone (extreme_root): the same root to within the method's
// tolerance and the same status, on seeded sets and over the family with
// three equilibria (mcb in (-0.481, 0.0209)); and the proof itself, which
// must fail where a root lies beyond the one it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/equilibria.hpp"
#include "model/no_root_beyond.hpp"
#include "model/solve_set.hpp"
#include "model/validate.hpp"
#include "tests/support/branch_table.hpp"
#include "tests/support/random_sets.hpp"

namespace {

constexpr double tol = 1e-10;
constexpr double readme[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};

// The walk alone: the grid from lo (from 1), its stretch proven.
struct Walked {
  double x;
  kzrv::Status status;
};
Walked walk(const kzrv::Params& p, kzrv::Method m, bool highest) {
  if (m == kzrv::Method::refined) {
    const kzrv::RefinedResidual r(p);
    const auto e = kzrv::extreme_root(p, kzrv::refined_grid_values(r), 1000, tol,
                                      kzrv::refined_refiner(r, tol), kzrv::refined_status(tol),
                                      kzrv::refined_error, highest);
    return {e.x, e.status};
  }
  const kzrv::PreparedResidual r(p);
  const auto e = kzrv::extreme_root(p, r, 1000, tol, kzrv::legacy_refiner(r, tol),
                                    kzrv::legacy_root_status(r, tol), kzrv::five_point_error,
                                    highest);
  return {e.x, e.status};
}

std::vector<double> family() {
  std::vector<double> sets;
  for (double mcb = -0.6; mcb <= 0.3; mcb += 0.01) {
    sets.insert(sets.end(), readme, readme + 14);
    sets[sets.size() - 14 + kzrv::q_mcb] = mcb;
  }
  return sets;
}

struct Case {
  kzrv::Method method;
  kzrv::Selection select;
  double accuracy;  // two solves of the method's residual at tol from different brackets
};

class SameAsTheWalk : public ::testing::TestWithParam<Case> {};

TEST_P(SameAsTheWalk, OnSeededSetsAndTheThreeRootFamily) {
  const Case c = GetParam();
  const bool highest = c.select == kzrv::Selection::highest;
  const kzrv::Layout layout = kzrv::Layout::standard();
  for (const std::vector<double>& sets : {kzrv::sets::random_valid_sets(600, 45), family()}) {
    for (std::size_t j = 0; j < sets.size() / 14; ++j) {
      const double* s = sets.data() + 14 * j;
      const kzrv::CheckedSet set = kzrv::check_set(s, layout);
      ASSERT_GE(set.code, 0);
      const Walked w = walk(set.p, c.method, highest);
      if (w.status != kzrv::Status::root) continue;  // only where the walk establishes it
      const kzrv::SetSolution got = kzrv::solve_set(s, layout, {tol, c.method, 1000, c.select},
                                                    nullptr, nullptr);
      EXPECT_EQ(got.report.status, w.status) << j;
      EXPECT_NEAR(got.report.eq.x, w.x, c.accuracy) << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameAsTheWalk,
    ::testing::Values(Case{kzrv::Method::refined, kzrv::Selection::lowest, 4 * tol},
                      Case{kzrv::Method::refined, kzrv::Selection::highest, 4 * tol},
                      Case{kzrv::Method::legacy, kzrv::Selection::lowest, 1e-7},
                      Case{kzrv::Method::legacy, kzrv::Selection::highest, 1e-7}));

// At mcb = -0.2 the set has three equilibria (the exact branches): the
// proof holds below the lowest and above the highest, and fails on every
// side where another root lies.
TEST(NoRootBeyond, HoldsOnlyWhereNoRootLies) {
  std::vector<double> s(readme, readme + 14);
  s[kzrv::q_mcb] = -0.2;
  const kzrv::CheckedSet set = kzrv::check_set(s.data(), kzrv::Layout::standard());
  const kzrv::RefinedResidual r(set.p);
  const struct {
    int branch;
    bool highest, proven;
  } cases[] = {{0, false, true}, {0, true, false}, {1, false, false},
               {1, true, false}, {2, false, false}, {2, true, true}};
  for (const auto& c : cases) {
    const double x = branch_rows[c.branch](-0.2);
    const kzrv::BeyondRoot b =
        kzrv::prove_no_root_beyond(set.p, 0.0, x, 0x1p-24, r(x).slope, c.highest, 400);
    EXPECT_EQ(b.proven, c.proven) << c.branch << " " << c.highest;
    EXPECT_GT(b.enclosures, 0);
  }
}

}  // namespace
