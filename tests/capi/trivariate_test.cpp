// The integrator and the trivariate hand-over of libkzrv against lib_kZRV,
// bit for bit: the hand-over struct follows the legacy module variables
// call after call, and many threads at once get what one legacy caller
// gets alone.  libkzrv's own bivariate and trivariate entries take the
// refined routines: against mpmath, and against the legacy trivariate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "capi_support.hpp"
#include "tests/support/random_sets.hpp"

namespace {

using capi_test::same_bits;

constexpr double inf = std::numeric_limits<double>::infinity();

// libkzrv's bivariate entry is the refined model's routine, not bvnd_:
// against mpmath, within its bound, where bvnd_ keeps its own bits.
struct BivariateRow {
  double h, k, r, p;
  const char* group;
};
const BivariateRow bivariate_table[] = {
#include "reference/bivariate_rational_table.inc"
};

TEST(Trivariate, BvndAgainstHighPrecision) {
  double worst = 0.0;
  for (const BivariateRow& row : bivariate_table) {
    const double err = std::fabs(kzrv_bvnd(row.h, row.k, row.r) - row.p);
    EXPECT_LE(err, 3e-16) << row.group << ": " << row.h << ' ' << row.k << ' ' << row.r;
    worst = std::max(worst, err);
  }
  std::printf("kzrv_bvnd: max abs error %.3g over %zu points\n", worst, std::size(bivariate_table));
}

struct Gaussian {
  double centre, width;
};
// The legacy integrand receives only x, so its centre and width travel through this global;
// context_fn gets the same pair through its pointer. Both must keep the same arithmetic, or the
// bitwise comparison fails.
Gaussian legacy_gaussian;
double legacy_fn(const double* x) {
  const double u = (*x - legacy_gaussian.centre) / legacy_gaussian.width;
  return std::exp(-0.5 * u * u);
}
double context_fn(double x, void* context) {
  const Gaussian& g = *static_cast<const Gaussian*>(context);
  const double u = (x - g.centre) / g.width;
  return std::exp(-0.5 * u * u);
}

TEST(Trivariate, IntegratorAsLegacy) {
  HostLibrary lib;
  auto krnrdd = lib.fn<decltype(bivariate_trivariate_normal_MP_krnrdd_)>("bivariate_trivariate_normal_MP_krnrdd_");
  auto adoned = lib.fn<decltype(bivariate_trivariate_normal_MP_adoned_)>("bivariate_trivariate_normal_MP_adoned_");
  kzrv::sets::RandomSets gen(22);
  for (int i = 0; i < 300; ++i) {
    Gaussian g{gen.uniform(-2, 2), gen.uniform(0.01, 2)};
    // Must be set before krnrdd and adoned run, since both call legacy_fn.
    legacy_gaussian = g;
    // The ranges overlap between -1 and 1, so some intervals run backwards, such as a = 0.5 with b
    // = -0.5.
    const double a = gen.uniform(-4, 1), b = gen.uniform(-1, 4);
    // Every tenth tolerance is negative; the others lie between 1e-16 and 1e-4.
    const double tol = i % 10 == 0 ? -1.0 : std::pow(10.0, -gen.uniform(4, 16));
    double err, result;
    krnrdd(&a, &b, legacy_fn, &err, &result);
    double e;
    EXPECT_TRUE(same_bits(result, kzrv_krnrdd(a, b, context_fn, &g, &e)));
    EXPECT_TRUE(same_bits(err, e));
    // The error estimate is optional: a null pointer must leave the integral unchanged.
    EXPECT_TRUE(same_bits(result, kzrv_krnrdd(a, b, context_fn, &g, nullptr)));
    EXPECT_TRUE(same_bits(adoned(legacy_fn, &a, &b, &tol), kzrv_adoned(context_fn, &g, a, b, tol)));
  }
}

// Limits and correlations of every branch: any variable first, reflected
// or not, beyond -8.5 (no integral), and a correlation of magnitude 1.
std::vector<std::vector<double>> trivariate_cases() {
  kzrv::sets::RandomSets gen(23);
  std::vector<std::vector<double>> cases;
  for (int i = 0; i < 300; ++i) {
    double r21 = gen.uniform(-0.9, 0.9), r31 = gen.uniform(-0.9, 0.9);
    // Keeps the correlation matrix positive definite as drawn: its determinant is (1 - r21^2)(1 -
    // r31^2) - (r32 - r21 r31)^2. With r21 = 0.6 and r31 = 0.8, r32 stays within 0.48 ± 0.144.
    const double r32 = r21 * r31 + gen.uniform(-0.3, 0.3) * std::sqrt((1 - r21 * r21) * (1 - r31 * r31));
    // Replaced only after r32 is drawn; done earlier, the square root would be zero and r32 would
    // collapse to r21 * r31.
    if (i % 40 == 0) r21 = 1.0;
    if (i % 40 == 1) r31 = -1.0;
    // Only the wide spread, at i = 0, 17, 34 and so on, can take a limit below -8.5.
    const double spread = i % 17 == 0 ? 12.0 : 4.0;
    cases.push_back({gen.uniform(-spread, spread), gen.uniform(-spread, spread),
                     gen.uniform(-spread, spread), r21, r31, r32});
  }
  return cases;
}

TEST(Trivariate, TvndAndHandoverAsLegacy) {
  HostLibrary lib;
  auto tvnd = lib.fn<decltype(bivariate_trivariate_normal_MP_tvnd_)>("bivariate_trivariate_normal_MP_tvnd_");
  auto trvfnd = lib.fn<decltype(bivariate_trivariate_normal_MP_trvfnd_)>("bivariate_trivariate_normal_MP_trvfnd_");
  double* module[5] = {lib.data<double>("bivariate_trivariate_normal_MP_b2p"),
                       lib.data<double>("bivariate_trivariate_normal_MP_b3p"),
                       lib.data<double>("bivariate_trivariate_normal_MP_rho"),
                       lib.data<double>("bivariate_trivariate_normal_MP_rho21"),
                       lib.data<double>("bivariate_trivariate_normal_MP_rho31")};
  kzrv_handover ho{0.0, 0.0, 0.0, 0.0, 0.0};
  for (const std::vector<double>& c : trivariate_cases()) {
    const double* limit = c.data();
    const double* correl = c.data() + 3;
    const double legacy = tvnd(limit, correl);
    // Two methods, each within 5e-16 of the exact value; a matrix that is
    // not a correlation matrix (r21 = 1 beside r31 != r32) has no
    // probability, where tvnd_ gives a number.
    const double r21 = correl[0], r31 = correl[1], r32 = correl[2];
    const double det = 1 - r21 * r21 - r31 * r31 - r32 * r32 + 2 * r21 * r31 * r32;
    if (det >= 0.0)
      EXPECT_NEAR(legacy, kzrv_tvnd(limit, correl), 1e-15);
    else
      EXPECT_TRUE(std::isnan(kzrv_tvnd(limit, correl)));
    EXPECT_TRUE(same_bits(legacy, kzrv_tvnd_handover(limit, correl, &ho)));
    const double mine[5] = {ho.b2p, ho.b3p, ho.rho, ho.rho21, ho.rho31};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(same_bits(*module[i], mine[i])) << "hand-over value " << i;
    for (double t : {-8.0, -1.5, 0.0, 0.7}) EXPECT_TRUE(same_bits(trvfnd(&t), kzrv_trvfnd(t, &ho)));
  }
}

// Concurrent trivariate calls: lib_kZRV would mix its module variables.
TEST(Trivariate, ManyThreadsAtOnce) {
  HostLibrary lib;
  auto tvnd = lib.fn<decltype(bivariate_trivariate_normal_MP_tvnd_)>("bivariate_trivariate_normal_MP_tvnd_");
  const std::vector<std::vector<double>> cases = trivariate_cases();
  std::vector<double> expected;
  // The legacy values are computed one after another before any thread starts, because those calls
  // share module variables.
  for (const std::vector<double>& c : cases) expected.push_back(tvnd(c.data(), c.data() + 3));
  std::vector<std::vector<double>> got(8, std::vector<double>(cases.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([t, &cases, &got] {
      for (std::size_t k = 0; k < cases.size(); ++k) {
        // Thread 1 starts at case 37 and thread 7 at 259; the wrap-around still visits each case
        // once.
        const std::size_t i = (k + 37 * t) % cases.size();  // each thread in its own order
        kzrv_handover ho{0.0, 0.0, 0.0, 0.0, 0.0};
        // Each thread writes only to its own preallocated row, so no lock is needed; the rows are
        // read after the joins.
        got[t][i] = kzrv_tvnd_handover(cases[i].data(), cases[i].data() + 3, &ho);
      }
    });
  for (std::thread& th : threads) th.join();
  for (const std::vector<double>& g : got)
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(same_bits(expected[i], g[i])) << i;
}

}  // namespace
