// kzrv_equilibria against every equilibrium found independently with mpmath
// (tests/reference/gen_equilibria.py): sets with one, two and three roots
// and a set whose residual is NaN at 0.  The five-point bivariate method is
// good to about 1e-7, so roots agree to a few 1e-7.  Also: a short output
// array, a coarse grid, invalid sets and arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "tests/support/table_rows.hpp"
#include "capi_support.hpp"

namespace {

struct EquilibriaRow {
  double set[14];
  int count;
  double roots[3][3];  // x, pr(x), pa(x)
};

const EquilibriaRow table[] = {
#include "reference/equilibria_table.inc"
};

constexpr double tol = 1e-12;
constexpr std::int64_t grid = 200;

TEST(Equilibria, AgreeWithMpmath) {
  double worst = 0.0;
  for (const EquilibriaRow& row : table) {
    double roots[4 * 8];
    const std::int64_t n = kzrv_equilibria(row.set, nullptr, tol, grid, 8, roots);
    ASSERT_EQ(n, row.count) << "set with x* = " << row.roots[0][0];
    for (int i = 0; i < row.count; ++i) {
      const double* r = roots + 4 * i;
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r[k], row.roots[i][k], 5e-7) << "root " << i << ", value " << k;
        worst = std::fmax(worst, std::fabs(r[k] - row.roots[i][k]));
      }
      EXPECT_LT(std::fabs(r[3]), 1e-9) << "residual at root " << i;
      // Every reported value is the residual routine's at the root.
      double pr, pa;
      EXPECT_TRUE(capi_test::same_bits(kzrv_residual(r[0], row.set, nullptr, &pr, &pa), r[3]));
      EXPECT_TRUE(capi_test::same_bits(pr, r[1]));
      EXPECT_TRUE(capi_test::same_bits(pa, r[2]));
    }
  }
  std::printf("largest difference from mpmath (x, pr, pa): %.3g\n", worst);
}

// The root at 0 of the two-root set is an exact zero of the residual, and
// the batch solver reports it (a zero at an end is not a strict bracket).
TEST(Equilibria, ExactZeroAtBeliefZero) {
  const EquilibriaRow& row = table[1];
  ASSERT_EQ(row.count, 2);
  EXPECT_EQ(kzrv_residual(0.0, row.set, nullptr, nullptr, nullptr), 0.0);
  double results[5];
  std::int32_t flags[3];
  ASSERT_EQ(kzrv_solve_batch(1, row.set, nullptr, 1e-10, 1, results, flags), 0);
  EXPECT_EQ(results[0], 0.0);
  EXPECT_EQ(results[4], 0.0);
  EXPECT_EQ(flags[1], 0);
}

// The batch solver puts a NaN-at-0 set next to 0, not on a root; the scan
// starts just above 0 and finds the interior root.
TEST(Equilibria, NanAtZero) {
  const EquilibriaRow& row = table[3];
  EXPECT_TRUE(std::isnan(kzrv_residual(0.0, row.set, nullptr, nullptr, nullptr)));
  double results[5];
  std::int32_t flags[3];
  ASSERT_EQ(kzrv_solve_batch(1, row.set, nullptr, 1e-10, 1, results, flags), 0);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[1], 1) << "r(2^-1022) and r(1) bracket the root";
  EXPECT_NEAR(results[0], row.roots[0][0], 5e-7);
  double roots[4];
  ASSERT_EQ(kzrv_equilibria(row.set, nullptr, tol, 10, 1, roots), 1);
  EXPECT_NEAR(roots[0], row.roots[0][0], 5e-7);
  EXPECT_NEAR(results[0], roots[0], 4e-10) << "the solve's root is the one the scan lists";
}

// On sets with one root, the solve's x* is the root that the scan lists
// (both are the root finder's answer within its tolerance, on different
// brackets), and its status says root; sets whose residual is NaN at 0
// are among them.
TEST(Equilibria, SolveFindsTheOneRootOfTheScan) {
  const std::vector<double> sets = kzrv::sets::RandomSets(99).table(3000);
  const std::int64_t n = 3000;
  std::vector<double> results(KZRV_VALUES_WIDTH * n);
  std::vector<std::int32_t> info(4 * n);
  kzrv_options o;
  kzrv_default_options(&o);
  ASSERT_EQ(kzrv_solve(n, sets.data(), nullptr, &o, results.data(), info.data(), nullptr), 0);
  std::size_t one_root = 0, nan0 = 0;
  for (std::int64_t j = 0; j < n; ++j) {
    double root[4];
    if (kzrv_equilibria(&sets[14 * j], nullptr, o.tol, 200, 1, root) != 1) continue;
    ++one_root;
    nan0 += info[4 * j + 3] == 1;
    EXPECT_NEAR(results[KZRV_VALUES_WIDTH * j], root[0], 4e-10) << "set " << j;
    EXPECT_TRUE(info[4 * j + 1] == KZRV_STATUS_ROOT || info[4 * j + 1] == KZRV_STATUS_UNVERIFIED)
        << "set " << j;
  }
  EXPECT_GT(one_root, 2500u);
  EXPECT_GT(nan0, 500u);
}

// With too little room the lowest roots are written, the rest is left
// alone, and the count is the full count.
TEST(Equilibria, ShortCapacity) {
  const EquilibriaRow& row = table[2];
  ASSERT_EQ(row.count, 3);
  std::vector<double> roots(12, -5.0);
  EXPECT_EQ(kzrv_equilibria(row.set, nullptr, tol, grid, 2, roots.data()), 3);
  EXPECT_NEAR(roots[0], row.roots[0][0], 5e-7);
  EXPECT_NEAR(roots[4], row.roots[1][0], 5e-7);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(roots[i], -5.0);
  EXPECT_EQ(kzrv_equilibria(row.set, nullptr, tol, grid, 0, nullptr), 3);
}

// A grid coarser than the gap between two roots sees one sign change only.
TEST(Equilibria, CoarseGridMissesClosePair) {
  const EquilibriaRow& row = table[2];
  double roots[12];
  EXPECT_EQ(kzrv_equilibria(row.set, nullptr, tol, 1, 3, roots), 1);
  EXPECT_EQ(kzrv_equilibria(row.set, nullptr, tol, 2, 3, roots), 1);
  EXPECT_EQ(kzrv_equilibria(row.set, nullptr, tol, 20, 3, roots), 3);
}

TEST(Equilibria, LayoutArgument) {
  const EquilibriaRow& row = table[2];
  double permuted[14];
  reversed.permute(row.set, permuted);
  std::int32_t layout[14];
  capi_test::layout_of(reversed, layout);
  double a[12], b[12];
  ASSERT_EQ(kzrv_equilibria(row.set, nullptr, tol, grid, 3, a), 3);
  ASSERT_EQ(kzrv_equilibria(permuted, layout, tol, grid, 3, b), 3);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(capi_test::same_bits(a[i], b[i]));
}

TEST(Equilibria, InvalidSetAndArguments) {
  double set[14];
  for (int i = 0; i < 14; ++i) set[i] = table[0].set[i];
  double roots[4] = {-5.0, -5.0, -5.0, -5.0};
  set[KZRV_SVWB] = 2.0;
  EXPECT_EQ(kzrv_equilibria(set, nullptr, tol, grid, 1, roots), KZRV_BAD_CORR_VB_WB);
  set[KZRV_SVWB] = 0.0;
  std::int32_t layout[14];
  for (int i = 0; i < 14; ++i) layout[i] = i + 1;
  layout[KZRV_MSA] = 0;
  EXPECT_EQ(kzrv_equilibria(set, layout, tol, grid, 1, roots), KZRV_BAD_LAYOUT);
  EXPECT_EQ(kzrv_equilibria(nullptr, nullptr, tol, grid, 1, roots), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_equilibria(set, nullptr, tol, 0, 1, roots), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_equilibria(set, nullptr, tol, grid, -1, roots), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_equilibria(set, nullptr, tol, grid, 1, nullptr), KZRV_ERROR_ARGUMENT);
  for (double r : roots) EXPECT_EQ(r, -5.0);
}

}  // namespace

namespace {

// Whenever the solve reports a root, the scan of that set lists it (a
// root at an end of the interval included), by either method, in the one
// batch scan every surface uses.
TEST(Equilibria, EverySolvedRootIsListedByTheScan) {
  const std::int64_t n = 3000;
  const std::vector<double> sets = kzrv::sets::random_valid_sets(n, 22);
  for (std::int32_t method : {KZRV_METHOD_LEGACY, KZRV_METHOD_REFINED}) {
    kzrv_options o;
    kzrv_default_options(&o);
    o.method = method;
    std::vector<double> results(KZRV_VALUES_WIDTH * n);
    std::vector<std::int32_t> info(4 * n);
    ASSERT_EQ(kzrv_solve(n, sets.data(), nullptr, &o, results.data(), info.data(), nullptr), 0);
    const kzrv::table_rows::Rows rows = kzrv::table_rows::gather(
        n, [&](std::int64_t first, kzrv_rows* r) { return kzrv_equilibria_rows(n, sets.data(), nullptr, &o, first, r); },
        4096, KZRV_VALUES_WIDTH, false);
    ASSERT_EQ(rows.refused, 0);
    std::vector<std::size_t> first_row(n + 1, rows.sets.size());
    for (std::size_t k = rows.sets.size(); k-- > 0;) first_row[rows.sets[k]] = k;
    int roots = 0, at_ends = 0;
    double worst = 0.0;
    for (std::int64_t j = 0; j < n; ++j) {
      if (info[4 * j + 1] != KZRV_STATUS_ROOT) continue;
      ++roots;
      const double x = results[KZRV_VALUES_WIDTH * j];
      if (x == 0.0 || x == 1.0 || !(x > 1e-300)) ++at_ends;
      const std::size_t k0 = first_row[j];
      ASSERT_LT(k0, rows.sets.size());
      double nearest = 1.0;
      for (std::int64_t k = 0; k < rows.counts[k0]; ++k)
        nearest = std::fmin(nearest, std::fabs(rows.values[KZRV_VALUES_WIDTH * (k0 + k)] - x));
      worst = std::fmax(worst, nearest);
      EXPECT_LE(nearest, 1e-9) << "set " << j << " x* " << x << " method " << method;
    }
    EXPECT_GT(roots, n * 9 / 10);
    std::printf("method %d: %d roots of the solve listed by the scan (%d at an end), worst distance %.3g\n",
                method, roots, at_ends, worst);
  }
}

}  // namespace
