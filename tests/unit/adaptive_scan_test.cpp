// The scan that evaluates only the grid points near a sign change against
// the full scan on the same grid (the same roots, to the bit) and against a
// dense scan of ten times the grid (every root it finds at least two grid
// steps from the next one is found), on lines of sets with three
// equilibria, swept up to the folds where two of them merge, so that the
// pairs come as close as the grid resolves.
#include "model/adaptive_scan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/branches.hpp"
#include "model/equilibria.hpp"
#include "model/validate.hpp"
#include "tests/support/branch_table.hpp"

namespace {

constexpr double bound = 1e-8;
constexpr double tol = 1e-12;

// The roots of the full scan with |r| <= bound, as the branches keep them.
std::vector<double> full_scan(const kzrv::Params& p, std::int64_t grid) {
  double roots[4 * 64];
  const std::int64_t n = kzrv::find_equilibria_refined(p, tol, grid, roots, 64, nullptr);
  std::vector<double> out;
  for (std::int64_t i = 0; i < std::min<std::int64_t>(n, 64); ++i)
    if (std::fabs(roots[4 * i + 3]) <= bound) out.push_back(roots[4 * i]);
  return out;
}

// The lines theta = fold + side 0.3 10^(-6 k / lines), k = 0..lines, of a
// tabulated fold (mpmath, tests/reference/gen_branches.py) approached from
// the side of its pair: the pair's distance shrinks as the square root of
// theta's, from some 0.2 to below the grid step.
struct Approach {
  int fold;     // in fold_rows
  double side;  // the pair's side of it
};

class AdaptiveScan : public ::testing::TestWithParam<Approach> {};

TEST_P(AdaptiveScan, FindsEveryRootOfTheFullGrid) {
  const FoldRow& fold = fold_rows[GetParam().fold];
  const double side = GetParam().side;
  const kzrv::Params base = kzrv::resolve(fold.set, kzrv::Layout::standard());
  constexpr std::int64_t grid = 1000;
  constexpr int lines = 60;
  int pairs = 0, close = 0;
  for (int k = 0; k <= lines; ++k) {
    const double theta = fold.theta + side * 0.3 * std::pow(10.0, -6.0 * k / lines);
    const kzrv::Params p = kzrv::with_quantity(base, fold.q, theta);
    ASSERT_EQ(kzrv::validate(p), kzrv::valid_set);
    double x[64];
    const std::int64_t n = kzrv::adaptive_equilibria(p, tol, grid, bound, x, 64);
    const std::vector<double> full = full_scan(p, grid);
    ASSERT_EQ(n, static_cast<std::int64_t>(full.size())) << theta;
    for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(x[i], full[i]) << theta;
    const std::vector<double> dense = full_scan(p, 10 * grid);
    for (std::size_t i = 0; i < dense.size(); ++i) {
      const double gap = std::fmin(i > 0 ? dense[i] - dense[i - 1] : 1.0,
                                   i + 1 < dense.size() ? dense[i + 1] - dense[i] : 1.0);
      if (gap < 2.0 / grid) continue;
      bool found = false;
      for (std::int64_t j = 0; j < n; ++j) found = found || std::fabs(x[j] - dense[i]) <= 1e-9;
      EXPECT_TRUE(found) << "theta " << theta << " root " << dense[i];
    }
    if (full.size() >= 3) ++pairs;
    for (std::size_t i = 1; i < full.size(); ++i) close += full[i] - full[i - 1] < 1e-2 ? 1 : 0;
  }
  // The pair is there, and seen closer than 1/100.
  EXPECT_GT(pairs, lines / 2);
  EXPECT_GT(close, 3);
}

INSTANTIATE_TEST_SUITE_P(Folds, AdaptiveScan,
                         ::testing::Values(Approach{0, -1.0}, Approach{1, 1.0}, Approach{2, 1.0}));

}  // namespace
