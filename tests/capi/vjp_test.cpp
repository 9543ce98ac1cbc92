// kzrv_solve_vjp: the product against the sensitivities of kzrv_solve on
// seeded sets (to rounding), from a solve's rows and from its own solve
// (the same equilibrium), on every thread count; the sets without a
// derivative (a fold, a jump, none, a row of another set) flagged; and
// the argument rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "capi_support.hpp"

namespace {

using capi_test::same_bits;

kzrv_options refined(std::int32_t threads = 0) { return capi_test::refined(1e-12, threads); }

struct Solved {
  std::vector<double> results, sens;
  std::vector<std::int32_t> info;
};

Solved solve(const std::vector<double>& sets, const kzrv_options& o) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  Solved s{std::vector<double>(KZRV_VALUES_WIDTH * n), std::vector<double>(42 * n),
           std::vector<std::int32_t>(4 * n)};
  EXPECT_EQ(kzrv_solve(n, sets.data(), nullptr, &o, s.results.data(), s.info.data(), s.sens.data()), 0);
  return s;
}

struct Product {
  std::vector<double> g;
  std::vector<std::int32_t> d;
};

Product vjp(const std::vector<double>& sets, const kzrv_options& o, const Solved* s,
            std::int32_t outputs, const std::vector<double>& c) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  Product p{std::vector<double>(14 * n, -7.0), std::vector<std::int32_t>(n, -7)};
  EXPECT_EQ(kzrv_solve_vjp(n, sets.data(), nullptr, &o, s ? s->results.data() : nullptr,
                           s ? s->info.data() : nullptr, outputs, c.data(), p.g.data(), p.d.data()),
            0);
  return p;
}

TEST(Vjp, TheSensitivitiesWeighedByTheCotangent) {
  // Seeded sets, and last a set whose residual is 0 at belief 0 (w_A
  // without variance below s_A), solved at the end x* = 0: held there.
  constexpr std::int64_t n = 501;
  const double at_zero[14] = {0.0, 2.0, 0.0, -0.5, 1.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 1.0, 1.0, 0.2};
  std::vector<double> sets = kzrv::sets::RandomSets(34).table(n - 1);
  sets.insert(sets.end(), at_zero, at_zero + 14);
  const Solved s = solve(sets, refined());
  std::vector<double> c(3 * n);
  kzrv::sets::RandomSets draw(35);
  double junk[14];
  for (std::int64_t j = 0; j < n; ++j) {
    draw.next(junk);
    for (int k = 0; k < 3; ++k) c[3 * j + k] = junk[k];  // cotangents in (-1, 1)
  }
  const Product from_rows = vjp(sets, refined(1), &s, 3, c);
  const Product own = vjp(sets, refined(0), nullptr, 3, c);
  const Product threads = vjp(sets, refined(3), &s, 3, c);
  int smooth = 0;
  for (std::int64_t j = 0; j < n; ++j) {
    const std::int32_t status = s.info[4 * j + 1];
    const std::int32_t d = from_rows.d[j];
    ASSERT_EQ(own.d[j], d) << j;
    ASSERT_EQ(threads.d[j], d) << j;
    smooth += d == KZRV_DERIVATIVE_SMOOTH;
    // What each status gives: invalid, root (smooth, held or a fold), end,
    // jump, flat, undefined.
    const bool expected[6] = {d == KZRV_DERIVATIVE_NONE, d <= KZRV_DERIVATIVE_FOLD,
                              d == KZRV_DERIVATIVE_HELD, d == KZRV_DERIVATIVE_JUMP,
                              d == KZRV_DERIVATIVE_FOLD, d == KZRV_DERIVATIVE_NONE};
    ASSERT_TRUE(expected[status]) << j << " status " << status << " derivative " << d;
    for (int i = 0; i < 14; ++i) {
      const double g = from_rows.g[14 * j + i];
      ASSERT_TRUE(same_bits(g, own.g[14 * j + i])) << j << " " << i;
      ASSERT_TRUE(same_bits(g, threads.g[14 * j + i])) << j << " " << i;
      if (d != KZRV_DERIVATIVE_SMOOTH && d != KZRV_DERIVATIVE_HELD) {
        EXPECT_TRUE(std::isnan(g)) << j;
        continue;
      }
      double sum = 0.0, scale = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double term = c[3 * j + k] * s.sens[42 * j + 14 * k + i];
        sum += term;
        scale += std::fabs(term);
      }
      // Both sums of the same partials, in another order.
      EXPECT_NEAR(g, sum, 1e-14 * scale + 1e-300) << j << " " << i;
    }
  }
  EXPECT_GT(smooth, n / 2);  // the table reaches both kinds of equilibrium
  EXPECT_EQ(from_rows.d[n - 1], KZRV_DERIVATIVE_HELD);
  // Fewer outputs: the first of x*, pr*, pa*.
  std::vector<double> only_x(n);
  for (std::int64_t j = 0; j < n; ++j) only_x[j] = c[3 * j];
  const Product x = vjp(sets, refined(), &s, 1, only_x);
  for (std::int64_t j = 0; j < n; ++j)
    if (x.d[j] == KZRV_DERIVATIVE_SMOOTH) {
      for (int i = 0; i < 14; ++i)
        EXPECT_NEAR(x.g[14 * j + i], only_x[j] * s.sens[42 * j + i],
                    1e-15 * std::fabs(only_x[j] * s.sens[42 * j + i]));
    }
}

TEST(Vjp, NoDerivativeSaysWhy) {
  // The three-root set has a fold in mcb: two equilibria meet there, and
  // the row of the root at the fold has none.
  const double readme[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
  double pv[5 * 4000], fv[16], bv[16];
  std::int32_t pi[2 * 4000], fi[16], bi[40];
  std::int64_t counts[3];
  kzrv_branch_options bo;
  kzrv_default_branch_options(&bo);
  bo.tol = 1e-14;
  ASSERT_EQ(kzrv_branches(readme, nullptr, KZRV_MCB, -0.3, 0.3, &bo, 4000, pv, pi, 8, fv, fi, 8, bv,
                          bi, counts),
            0);
  ASSERT_EQ(counts[1], 1);
  std::vector<double> sets(readme, readme + 14);
  sets[KZRV_MCB] = fv[0];
  Solved fold{std::vector<double>(KZRV_VALUES_WIDTH), {}, {1, KZRV_STATUS_ROOT, 1, 0}};
  double slope = 0.0;
  fold.results[0] = fv[1];
  fold.results[4] =
      kzrv_residual_refined(fv[1], sets.data(), nullptr, &fold.results[1], &fold.results[2], &slope);
  fold.results[3] = kzrv_prior(sets.data(), nullptr);
  ASSERT_LT(std::fabs(fold.results[4]), 1e-12);
  ASSERT_LT(std::fabs(slope), 1e-9);
  // The jump of a party without variance, an invalid set, and the fold's
  // row given for another set.
  const double jump[14] = {0.11, 0.47, -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35};
  const std::vector<double> others[] = {std::vector<double>(jump, jump + 14),
                                        std::vector<double>(14, std::nan("")), sets};
  std::vector<double> all = sets;
  for (const auto& o : others) all.insert(all.end(), o.begin(), o.end());
  all[3 * 14 + KZRV_MCB] += 1e-6;
  Solved rows = solve(std::vector<double>(all.begin() + 14, all.end() - 14), refined());
  Solved s{fold.results, {}, fold.info};
  s.results.insert(s.results.end(), rows.results.begin(), rows.results.end());
  s.info.insert(s.info.end(), rows.info.begin(), rows.info.end());
  s.results.insert(s.results.end(), fold.results.begin(), fold.results.end());
  s.info.insert(s.info.end(), fold.info.begin(), fold.info.end());
  const Product p = vjp(all, refined(), &s, 3, std::vector<double>(12, 1.0));
  const std::int32_t want[] = {KZRV_DERIVATIVE_FOLD, KZRV_DERIVATIVE_JUMP, KZRV_DERIVATIVE_NONE,
                               KZRV_DERIVATIVE_MISMATCH};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(p.d[j], want[j]) << j;
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(std::isnan(p.g[14 * j + i])) << j;
  }
  EXPECT_STREQ(kzrv_derivative_name(KZRV_DERIVATIVE_FOLD), "fold");
  EXPECT_STREQ(kzrv_derivative_name(KZRV_DERIVATIVE_MISMATCH), "mismatch");
  EXPECT_STREQ(kzrv_derivative_name(6), "unknown");
}

TEST(Vjp, ArgumentRules) {
  const std::vector<double> sets = kzrv::sets::RandomSets(36).table(2);
  const Solved s = solve(sets, refined());
  std::vector<double> c(6, 1.0), g(28, -7.0);
  std::vector<std::int32_t> d(2, -7);
  const kzrv_options o = refined();
  kzrv_options legacy = refined();
  legacy.method = KZRV_METHOD_LEGACY;
  auto call = [&](std::int64_t n, const double* p, const kzrv_options* opt, const double* r,
                  const std::int32_t* i, std::int32_t outputs, const double* cot, double* gr,
                  std::int32_t* dv) {
    return kzrv_solve_vjp(n, p, nullptr, opt, r, i, outputs, cot, gr, dv);
  };
  const double* r = s.results.data();
  const std::int32_t* i = s.info.data();
  EXPECT_EQ(call(-1, sets.data(), &o, r, i, 3, c.data(), g.data(), d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, sets.data(), &legacy, r, i, 3, c.data(), g.data(), d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, sets.data(), &o, r, i, 0, c.data(), g.data(), d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, sets.data(), &o, r, i, 4, c.data(), g.data(), d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, sets.data(), &o, r, nullptr, 3, c.data(), g.data(), d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, nullptr, &o, r, i, 3, c.data(), g.data(), d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, sets.data(), &o, r, i, 3, nullptr, g.data(), d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, sets.data(), &o, r, i, 3, c.data(), nullptr, d.data()), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(2, sets.data(), &o, r, i, 3, c.data(), g.data(), nullptr), KZRV_ERROR_ARGUMENT);
  // Gradients written over the cotangents, or over the sets.
  EXPECT_EQ(call(1, sets.data(), &o, r, i, 3, c.data(), c.data(), d.data()), KZRV_ERROR_ARGUMENT);
  std::vector<double> copy = sets;
  EXPECT_EQ(call(1, copy.data(), &o, r, i, 3, c.data(), copy.data(), d.data()), KZRV_ERROR_ARGUMENT);
  for (double v : g) EXPECT_EQ(v, -7.0);
  for (std::int32_t v : d) EXPECT_EQ(v, -7);
  EXPECT_EQ(call(0, nullptr, &o, nullptr, nullptr, 3, nullptr, nullptr, nullptr), 0);
  // A layout that is not 1..14 reads no set: no equilibrium, none.
  std::int32_t layout[14];
  for (int q = 0; q < 14; ++q) layout[q] = q + 1;
  layout[KZRV_MVA] = 1;
  EXPECT_EQ(kzrv_solve_vjp(1, sets.data(), layout, &o, nullptr, nullptr, 3, c.data(), g.data(), d.data()),
            0);
  EXPECT_EQ(d[0], KZRV_DERIVATIVE_NONE);
  EXPECT_TRUE(std::isnan(g[0]));
}

}  // namespace
