#include "normal/bivariate_rational.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "model/refined_residual.hpp"
#include "normal/exp_lanes.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/random_sets.hpp"

namespace {

struct Row {
  double h, k, r, upper;
  const char* group;
};

const Row table[] = {
#include "reference/bivariate_rational_table.inc"
};

struct ExpRow {
  double x, e;
};

const ExpRow exp_table[] = {
#include "reference/exp_lanes_table.inc"
};

struct ModelRow {
  double set[14];
  double pfn, pc, residual;
};

const ModelRow model_table[] = {
#include "reference/rational_model_table.inc"
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// P(X > z) as the routine forms it.
double upper_tail(double z) { return 0.5 * std::erfc(z * 0.7071067811865476); }

bool tail_form(double h, double k, double r) { return kzrv::detail::rational_tail_taken(h, k, r); }

const char* regime(const Row& row) {
  const double a = std::fabs(row.r);
  if (tail_form(row.h, row.k, row.r)) return "tail form";
  if (a < kzrv::rational_rule_below[0]) return "4 points";
  if (a < kzrv::rational_rule_below[1]) return "8 points";
  if (a < kzrv::rational_rule_below[2]) return "12 points";
  if (a < kzrv::rational_rule_below[3]) return "16 points";
  if (a < kzrv::rational_arcsine_below) return "20 points";
  if (a < 1.0) return "correction |r| < 1";
  return "|r| >= 1";
}

// Absolute error below 3e-16 everywhere.  Relative error below 1e-13
// where the tail form is taken (measured 9.2e-14), and below 1e-12 at
// 0 < r < 0.95 in the arcsine form (a sum of positive terms; measured
// 5e-13, where the integrand steepens just below the tail form's reach),
// for values above 1e-300.  Elsewhere the error is absolute: at r < 0
// below the tail form's reach and at |r| >= 0.95 a small value is a
// difference of larger terms.
TEST(BivariateRational, AgreesWithHighPrecisionTable) {
  struct Worst {
    double abs = 0, rel = 0;
    int n = 0;
    const Row* at = nullptr;  // of the largest relative error
  };
  std::map<std::string, Worst> by_regime, by_group;
  for (const Row& row : table) {
    const double got = kzrv::bivariate_rational(row.h, row.k, row.r);
    ASSERT_TRUE(std::isfinite(got)) << row.h << ' ' << row.k << ' ' << row.r;
    const double err = std::fabs(got - row.upper);
    const double rel = row.upper > 0.0 ? err / row.upper : err == 0.0 ? 0.0 : inf;
    for (Worst* w : {&by_regime[regime(row)], &by_group[row.group]}) {
      ++w->n;
      w->abs = std::fmax(w->abs, err);
      if (!(rel <= w->rel)) w->rel = rel, w->at = &row;
    }
    EXPECT_LT(err, 3e-16) << row.h << ' ' << row.k << ' ' << row.r << " (" << row.group << ")";
    if (row.upper > 1e-300) {
      if (tail_form(row.h, row.k, row.r)) {
        EXPECT_LT(rel, 1e-13) << row.h << ' ' << row.k << ' ' << row.r << " (" << row.group << ")";
      } else if (row.r > 0.0 && row.r < kzrv::rational_arcsine_below) {
        EXPECT_LT(rel, 1e-12) << row.h << ' ' << row.k << ' ' << row.r << " (" << row.group << ")";
      }
    }
  }
  for (auto* m : {&by_regime, &by_group})
    for (const auto& [name, w] : *m)
      std::printf("bivariate_rational %-20s %4d rows  max abs %.3g  max rel %.3g at (%.17g, %.17g, %.17g)\n",
                  name.c_str(), w.n, w.abs, w.rel, w.at->h, w.at->k, w.at->r);
}

// Case f's joint probability at belief 0+ for sets where it is far below
// 1e-16 at negative correlation: positive and accurate, so the residual
// there has the exact one's sign (Q(h) Q(k) minus the integral would give
// a difference of rounding size, often negative).
TEST(BivariateRational, ModelProbabilityAtZeroPlusKeepsItsDigits) {
  for (const ModelRow& row : model_table) {
    const kzrv::Params p = kzrv::resolve(row.set, kzrv::Layout::standard());
    const kzrv::RefinedPoint at = kzrv::RefinedResidual(p).without_slope(0x1p-1022);
    EXPECT_GT(at.pfn, 0.0);
    EXPECT_LT(std::fabs(at.pfn - row.pfn), 1e-12 * row.pfn) << at.pfn << " vs " << row.pfn;
    EXPECT_LT(std::fabs(at.pc - row.pc), 1e-15 + 1e-13 * row.pc);
    EXPECT_EQ(std::signbit(at.residual), std::signbit(row.residual));
    EXPECT_LT(std::fabs(at.residual - row.residual), 1e-12 * std::fabs(row.residual));
  }
}

TEST(BivariateRational, PreparedLimitAndBaseCodeGiveTheSameBits) {
  kzrv::sets::RandomSets g(9);
  for (int i = 0; i < 200000; ++i) {
    const double h = g.uniform(-9.0, 9.0), k = g.uniform(-9.0, 9.0);
    const double r = i % 5 == 0 ? g.uniform(-1.0, 1.0) : (i % 2 ? 1.0 : -1.0) * (1.0 - std::pow(10.0, -g.uniform(0.0, 9.0)));
    const double v = kzrv::bivariate_rational(h, k, r);
    ASSERT_TRUE(kzrv::test::same_bits(v, kzrv::bivariate_rational(kzrv::prepare_rational_limit(h), k, r)))
        << h << ' ' << k << ' ' << r;
    ASSERT_TRUE(kzrv::test::same_bits(v, kzrv::detail::bivariate_rational_base(h, k, r)))
        << h << ' ' << k << ' ' << r;
  }
}

TEST(BivariateRational, ExactValues) {
  // r = 0: the product; h = k = 0: 1/4 + asin(r) / (2 pi) (to rounding).
  for (double h : {-3.0, -0.7, 0.0, 2.2, 9.0})
    for (double k : {-1.1, 0.0, 5.0})
      EXPECT_EQ(kzrv::bivariate_rational(h, k, 0.0), upper_tail(h) * upper_tail(k));
  for (double r : {-0.9, -0.5, 0.2, 0.9})
    EXPECT_NEAR(kzrv::bivariate_rational(0.0, 0.0, r), 0.25 + std::asin(r) / 6.283185307179586, 2e-16);
  // |r| >= 1 and r = -1 with h + k > 0: no mass.
  EXPECT_EQ(kzrv::bivariate_rational(0.5, 0.2, 1.0), upper_tail(0.5));
  EXPECT_EQ(kzrv::bivariate_rational(0.5, 0.2, -1.0), 0.0);
  EXPECT_EQ(kzrv::bivariate_rational(0.5, 0.2, -1.5), 0.0);
  EXPECT_EQ(kzrv::bivariate_rational(-0.5, 0.2, -1.0), upper_tail(-0.5) - upper_tail(-0.2));
  // Infinite limits, whatever r is; a NaN correlation gives 0, a NaN limit NaN.
  EXPECT_EQ(kzrv::bivariate_rational(inf, 0.3, 0.5), 0.0);
  EXPECT_EQ(kzrv::bivariate_rational(-inf, 0.3, nan), upper_tail(0.3));
  EXPECT_EQ(kzrv::bivariate_rational(0.3, -inf, -0.99), upper_tail(0.3));
  EXPECT_EQ(kzrv::bivariate_rational(-inf, -inf, 0.2), 1.0);
  EXPECT_EQ(kzrv::bivariate_rational(0.3, 0.4, nan), 0.0);
  EXPECT_TRUE(std::isnan(kzrv::bivariate_rational(nan, 0.4, 0.3)));
  EXPECT_TRUE(std::isnan(kzrv::bivariate_rational(0.4, nan, -0.3)));
  // Limits so far out that h^2 overflows: the infinite limit's value.
  EXPECT_EQ(kzrv::bivariate_rational(1e300, -1e300, 0.5), 0.0);
  EXPECT_EQ(kzrv::bivariate_rational(-1e300, 0.5, -0.5), upper_tail(0.5));
}

// Within one ulp of exp in the normal range, 0 below it.
TEST(ExpLanes, WithinOneUlpOfExp) {
  for (const ExpRow& row : exp_table) {
    const double got = kzrv::lanes::exp(row.x);
    if (row.x < -708.39) {
      EXPECT_EQ(got, 0.0) << row.x;
      continue;
    }
    const double ulp = std::nextafter(row.e, inf) - row.e;
    EXPECT_LE(std::fabs(got - row.e), ulp) << std::hexfloat << row.x << ' ' << got << ' ' << row.e;
  }
  EXPECT_EQ(kzrv::lanes::exp(-800.0), 0.0);
  EXPECT_EQ(kzrv::lanes::exp(-inf), 0.0);
  EXPECT_EQ(kzrv::lanes::exp(0.0), 1.0);
  EXPECT_TRUE(std::isnan(kzrv::lanes::exp(nan)));
}

}  // namespace
