// kzrv_solve and kzrv_equilibria_opt with KZRV_METHOD_REFINED: the layout
// of results, info and sensitivities, their independence of the threads
// and of the layout, invalid sets, the statuses, and the argument rules.
// The accuracy against mpmath is tested in tests/unit/refined_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "capi_support.hpp"

namespace {

using capi_test::same_bits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using capi_test::refined;

struct Out {
  std::vector<double> results, sens;
  std::vector<std::int32_t> info;
};

Out solve(const std::vector<double>& sets, const kzrv_options& o, const std::int32_t* layout = nullptr) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  Out s{std::vector<double>(KZRV_VALUES_WIDTH * n, -7.0), std::vector<double>(42 * n, -7.0),
        std::vector<std::int32_t>(4 * n, -77)};
  EXPECT_EQ(kzrv_solve(n, sets.data(), layout, &o, s.results.data(), s.info.data(), s.sens.data()), 0);
  return s;
}

TEST(Refined, SameBitsOnEveryThreadCountAndLayout) {
  const std::vector<double> sets = kzrv::sets::RandomSets(51).table(400);
  const Out one = solve(sets, refined(1e-12, 1));
  for (std::int32_t t : {0, 3}) {
    const Out many = solve(sets, refined(1e-12, t));
    for (std::size_t i = 0; i < one.results.size(); ++i) ASSERT_TRUE(same_bits(one.results[i], many.results[i]));
    for (std::size_t i = 0; i < one.sens.size(); ++i) ASSERT_TRUE(same_bits(one.sens[i], many.sens[i]));
    ASSERT_EQ(one.info, many.info);
  }
  // Each row is that of its set solved alone (a batch runs four in step).
  for (std::size_t j = 0; j < 400; j += 7) {
    const Out alone = solve(std::vector<double>(&sets[14 * j], &sets[14 * j] + 14), refined(1e-12, 1));
    for (int i = 0; i < KZRV_VALUES_WIDTH; ++i)
      ASSERT_TRUE(same_bits(alone.results[i], one.results[KZRV_VALUES_WIDTH * j + i])) << j;
    for (int i = 0; i < 42; ++i) ASSERT_TRUE(same_bits(alone.sens[i], one.sens[42 * j + i])) << j;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(alone.info[i], one.info[4 * j + i]) << j;
  }
  // Sensitivities are in the quantities' order, whatever the layout.
  std::int32_t layout[14];
  capi_test::layout_of(reversed, layout);
  std::vector<double> permuted(sets.size());
  for (std::size_t j = 0; j < 400; ++j) reversed.permute(&sets[14 * j], &permuted[14 * j]);
  const Out p = solve(permuted, refined(1e-12, 0), layout);
  for (std::size_t i = 0; i < one.results.size(); ++i) ASSERT_TRUE(same_bits(one.results[i], p.results[i]));
  for (std::size_t i = 0; i < one.sens.size(); ++i) ASSERT_TRUE(same_bits(one.sens[i], p.sens[i]));
}

TEST(Refined, RowsAreRootsWithSensitivities) {
  const std::vector<double> sets = kzrv::sets::RandomSets(52).table(300);
  const Out s = solve(sets, refined());
  for (std::size_t j = 0; j < 300; ++j) {
    const double* r = &s.results[KZRV_VALUES_WIDTH * j];
    const std::int32_t* info = &s.info[4 * j];
    ASSERT_EQ(info[0], KZRV_VALID);
    ASSERT_EQ(info[1], KZRV_STATUS_ROOT) << j;
    ASSERT_EQ(info[2], 1);
    EXPECT_LT(std::fabs(r[4]), 1e-10) << j;
    EXPECT_EQ(r[3], kzrv_prior(&sets[14 * j], nullptr));
    // A's quantities move x* only through the posterior, B's only through pr.
    for (int i = 0; i < 42; ++i) ASSERT_TRUE(std::isfinite(s.sens[42 * j + i])) << j << " " << i;
    // d pr*/d theta = pr_x dx*/d theta for A's quantities: the ratio is one
    // number for all nine of them.
    const double* dx = &s.sens[42 * j];
    const double* dpr = dx + 14;
    for (int i = 1; i < 9; ++i)
      EXPECT_NEAR(dpr[i] * dx[0], dpr[0] * dx[i], 1e-12 * (std::fabs(dpr[i] * dx[0]) + 1e-300)) << j;
  }
}

TEST(Refined, InvalidSetsAndEndsAndTheRestOfTheBatch) {
  // A valid set, an invalid one (negative variance of v_A), a non-finite one, and
  // a set whose residual is 0 at belief 0 (w_A without variance below s_A),
  // solved at the end x* = 0.
  const double good[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  const double at_zero[14] = {0.0, 2.0, 0.0, -0.5, 1.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 1.0, 1.0, 0.2};
  std::vector<double> sets(good, good + 14);
  std::vector<double> bad(good, good + 14);
  bad[4] = -1.0;
  sets.insert(sets.end(), bad.begin(), bad.end());
  bad = std::vector<double>(good, good + 14);
  bad[12] = nan;
  sets.insert(sets.end(), bad.begin(), bad.end());
  sets.insert(sets.end(), at_zero, at_zero + 14);
  const Out s = solve(sets, refined());
  EXPECT_EQ(s.info[4 * 0 + 1], KZRV_STATUS_ROOT);
  EXPECT_EQ(s.info[4 * 1 + 0], kzrv_validate(&sets[14], nullptr));
  EXPECT_LT(s.info[4 * 1 + 0], 0);
  EXPECT_EQ(s.info[4 * 2 + 0], KZRV_BAD_NONFINITE);
  for (int j : {1, 2}) {
    EXPECT_EQ(s.info[4 * j + 1], KZRV_STATUS_INVALID);
    for (int i = 0; i < KZRV_VALUES_WIDTH; ++i) EXPECT_TRUE(std::isnan(s.results[KZRV_VALUES_WIDTH * j + i]));
    for (int i = 0; i < 42; ++i) EXPECT_TRUE(std::isnan(s.sens[42 * j + i]));
  }
  // x* = 0 is held fixed: dx* = 0, pr* is the step of the means (dpr* = 0)
  // and pa* = P(a_A > w_A, a_A > msa) + 0 moves with msa by -phi(0).
  EXPECT_EQ(s.results[KZRV_VALUES_WIDTH * 3], 0.0);
  EXPECT_EQ(s.info[4 * 3 + 2], 0);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(s.sens[42 * 3 + i], 0.0) << i;
  EXPECT_NEAR(s.sens[42 * 3 + 28 + KZRV_MSA], -0.3989422804014327, 1e-15);
  EXPECT_NEAR(s.sens[42 * 3 + 28 + KZRV_MAA], 0.3989422804014327, 1e-15);
}

TEST(Refined, AJumpHasNoSensitivities) {
  // A's v and w almost without variance make pa a step in pr: the bracket
  // closes on the step, as with the legacy method.
  // msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
  const std::vector<double> sets = {
      0.11,  0.47,  -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35,
      -0.53, -0.69, 0.9,   0.57,  1e-300, 0, 0, 0, 1e-300, 0.13,  -0.75, 0.1,  0.91, -0.81};
  const Out s = solve(sets, refined());
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(s.info[4 * j + 1], KZRV_STATUS_JUMP) << j;
    EXPECT_GT(std::fabs(s.results[KZRV_VALUES_WIDTH * j + 4]), 0.1) << j;
    for (int i = 0; i < 42; ++i) EXPECT_TRUE(std::isnan(s.sens[42 * j + i])) << j << " " << i;
  }
}

TEST(Refined, ArgumentRules) {
  const std::vector<double> sets = kzrv::sets::RandomSets(53).table(2);
  double r[2 * KZRV_VALUES_WIDTH], sens[84];
  std::int32_t info[8];
  kzrv_options o = refined();
  EXPECT_EQ(kzrv_solve(2, sets.data(), nullptr, &o, r, info, nullptr), 0) << "no sensitivities";
  o.method = 2;
  EXPECT_EQ(kzrv_solve(2, sets.data(), nullptr, &o, r, info, sens), KZRV_ERROR_ARGUMENT);
  o.method = KZRV_METHOD_LEGACY;
  EXPECT_EQ(kzrv_solve(2, sets.data(), nullptr, &o, r, info, sens), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_equilibria_opt(sets.data(), nullptr, &o, 50, 4, r, sens), KZRV_ERROR_ARGUMENT);
  o = refined();
  EXPECT_EQ(kzrv_equilibria_opt(nullptr, nullptr, &o, 50, 4, r, sens), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_equilibria_opt(sets.data(), nullptr, &o, 0, 4, r, sens), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_equilibria_opt(sets.data(), nullptr, &o, 50, 1, nullptr, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_equilibria_opt(sets.data(), nullptr, &o, 50, 0, nullptr, nullptr), 1);
  o.size = 4;
  EXPECT_EQ(kzrv_equilibria_opt(sets.data(), nullptr, &o, 50, 4, r, sens), KZRV_ERROR_ARGUMENT);
}

TEST(Refined, EquilibriaWithOptions) {
  // The three-root set: legacy options give kzrv_equilibria bit for bit;
  // the refined scan finds the same roots, each a root of its own residual
  // with its own sensitivities.
  const double set[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
  double legacy[12], plain[12], roots[12], sens[3 * 42];
  kzrv_options o;
  kzrv_default_options(&o);
  o.tol = 1e-12;
  o.method = KZRV_METHOD_LEGACY;
  ASSERT_EQ(kzrv_equilibria_opt(set, nullptr, &o, 200, 3, legacy, nullptr), 3);
  ASSERT_EQ(kzrv_equilibria(set, nullptr, 1e-12, 200, 3, plain), 3);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(same_bits(plain[i], legacy[i]));
  o = refined(1e-14);
  ASSERT_EQ(kzrv_equilibria_opt(set, nullptr, &o, 200, 3, roots, sens), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(roots[4 * i], legacy[4 * i], 1e-6);
    EXPECT_LT(std::fabs(roots[4 * i + 3]), 1e-14);
    // The middle root is where the posterior crosses the diagonal from
    // above: x* moves against the other two.
    for (int k = 0; k < 42; ++k) EXPECT_TRUE(std::isfinite(sens[42 * i + k]));
  }
  EXPECT_LT(sens[42 * 0 + KZRV_MSA] * sens[42 * 1 + KZRV_MSA], 0.0);
  EXPECT_LT(sens[42 * 1 + KZRV_MSA] * sens[42 * 2 + KZRV_MSA], 0.0);
  // The single solve lands on one of the three, with the same sensitivities.
  std::vector<double> one(set, set + 14);
  const Out s = solve(one, o);
  int match = -1;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(s.results[0] - roots[4 * i]) < 1e-13) match = i;
  ASSERT_GE(match, 0);
  for (int k = 0; k < 42; ++k)
    EXPECT_NEAR(s.sens[k], sens[42 * match + k], 1e-9 * std::fmax(1.0, std::fabs(s.sens[k])));
}

}  // namespace
