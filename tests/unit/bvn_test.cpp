#include "normal/accuracy.hpp"
#include "normal/bvn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "normal/phid.hpp"

namespace {

struct BvnRow {
  double h, k, r, upper;
};

const BvnRow bvn_table[] = {
#include "reference/bvn_table.inc"
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const double below_switch = std::nextafter(0.8, 0.0);

const double grid[] = {-2.5, -1.0, -0.3, 0.0, 0.5, 1.5, 3.0};

bool high(const BvnRow& x) { return !(std::fabs(x.r) < 0.8); }
double reflected_k(const BvnRow& x) { return x.r < 0 ? -x.k : x.k; }

TEST(Bvn, AgreesWithHighPrecisionTablePerRegime) {
  // A row counts in every regime it belongs to.  The arcsine form is at its
  // worst just below the switch, the high-correlation form at the switch
  // itself; at |r| >= 1 only Phi is left.
  struct Regime {
    const char* name;
    bool (*in)(const BvnRow&);
    double bound;
    double max_abs = 0;
    const BvnRow* worst = nullptr;
  };
  Regime regimes[] = {
      {"|r| < 0.8", [](const BvnRow& x) { return std::fabs(x.r) < 0.8; }, kzrv::bvn_abs_error},
      {"|r| <= 0.75", [](const BvnRow& x) { return std::fabs(x.r) <= 0.75; }, kzrv::bvn_abs_error},
      {"0.79 <= |r| < 0.8", [](const BvnRow& x) { return std::fabs(x.r) >= 0.79 && std::fabs(x.r) < 0.8; }, kzrv::bvn_abs_error},
      {"0.8 <= r < 1", [](const BvnRow& x) { return x.r >= 0.8 && x.r < 1; }, kzrv::bvn_abs_error},
      {"-1 < r <= -0.8", [](const BvnRow& x) { return x.r <= -0.8 && x.r > -1; }, kzrv::bvn_abs_error},
      {"|r| = 1", [](const BvnRow& x) { return std::fabs(x.r) == 1; }, 1e-15},
      {"|r| > 1", [](const BvnRow& x) { return std::fabs(x.r) > 1; }, 1e-15},
      {"max(|h|, |k|) >= 5", [](const BvnRow& x) { return std::max(std::fabs(x.h), std::fabs(x.k)) >= 5; }, kzrv::bvn_abs_error},
      {"h = k', |r| >= 0.8", [](const BvnRow& x) { return high(x) && x.h == reflected_k(x); }, kzrv::bvn_abs_error},
      {"h k' <= -100, |r| >= 0.8", [](const BvnRow& x) { return high(x) && x.h * reflected_k(x) <= -100; }, kzrv::bvn_abs_error},
  };
  for (const BvnRow& row : bvn_table) {
    const double err = std::fabs(kzrv::bvn(row.h, row.k, row.r) - row.upper);
    for (Regime& g : regimes) {
      if (!g.in(row)) continue;
      if (g.worst == nullptr || err > g.max_abs) g.max_abs = err, g.worst = &row;
    }
  }
  for (const Regime& g : regimes) {
    ASSERT_NE(g.worst, nullptr) << "no table row in regime " << g.name;
    std::printf("bvn %-26s max abs error %.3g at (h, k, r) = (%g, %g, %.17g)\n", g.name, g.max_abs,
                g.worst->h, g.worst->k, g.worst->r);
    EXPECT_LT(g.max_abs, g.bound) << g.name;
  }
}

TEST(Bvn, ZeroCorrelationIsTheProductExactly) {
  const double hs[] = {-40.0, -6.0, -1.0, -0.3, 0.0, 0.5, 1.5, 6.0, 40.0};
  for (double h : hs)
    for (double k : hs)
      for (double r : {0.0, -0.0}) EXPECT_EQ(kzrv::bvn(h, k, r), kzrv::phid(-h) * kzrv::phid(-k)) << h << " " << k;
}

TEST(Bvn, OriginShowsTheStoredWeightsAndTwoPi) {
  // At h = k = 0 every exponential is 1: the rule returns its weight sum
  // 2 + 1e-7 times asin(r)/2, over 6.283185 for 2 pi.
  for (double r : {-0.79, -0.5, -0.1, 0.1, 0.5, 0.79})
    EXPECT_NEAR(kzrv::bvn(0.0, 0.0, r), 0.25 + std::asin(r) * (1 + 5e-8) / 6.283185, 1e-16) << r;
  const double over = kzrv::bvn(0.0, 0.0, 0.5) - 1.0 / 3.0;
  const double under = 1.0 / 6.0 - kzrv::bvn(0.0, 0.0, -0.5);
  EXPECT_GT(over, 7e-9);
  EXPECT_LT(over, 9e-9);
  EXPECT_GT(under, 7e-9);
  EXPECT_LT(under, 9e-9);
}

TEST(Bvn, SwitchIsAtPointEightAndTheJumpStaysSmall) {
  // Both forms are continuous in r, so between the last double below 0.8
  // and 0.8 itself only the change of form can move the result: a jump
  // well above rounding shows that 0.8 takes the high-correlation form.
  for (double sign : {1.0, -1.0}) {
    double max_jump = 0;
    for (double h : grid)
      for (double k : grid)
        max_jump = std::max(max_jump, std::fabs(kzrv::bvn(h, k, sign * 0.8) -
                                                kzrv::bvn(h, k, sign * below_switch)));
    std::printf("bvn jump across r = %+.1f: %.3g\n", sign * 0.8, max_jump);
    EXPECT_GT(max_jump, 1e-8);
    EXPECT_LT(max_jump, 2e-7);
  }
}

TEST(Bvn, SymmetricInTheLimits) {
  // Exact except for r <= -0.8, where Phi(-h) - Phi(k) and Phi(-k) - Phi(h)
  // round differently.
  for (double r : {-1.5, -1.0, -0.95, -0.8, -0.5, 0.3, 0.7999, 0.8, 0.95, 1.0, 1.5})
    for (double h : grid)
      for (double k : grid) {
        if (r > -0.8)
          EXPECT_EQ(kzrv::bvn(h, k, r), kzrv::bvn(k, h, r)) << h << " " << k << " " << r;
        else
          EXPECT_NEAR(kzrv::bvn(h, k, r), kzrv::bvn(k, h, r), 1e-15) << h << " " << k << " " << r;
      }
}

TEST(Bvn, HighCorrelationErrsOnOppositeSides) {
  const BvnRow* pos = nullptr;
  const BvnRow* neg = nullptr;
  for (const BvnRow& row : bvn_table)
    if (row.h == 0.5 && row.k == 0.2) {
      if (row.r == 0.85) pos = &row;
      if (row.r == -0.85) neg = &row;
    }
  ASSERT_TRUE(pos != nullptr && neg != nullptr);
  const double dpos = kzrv::bvn(0.5, 0.2, 0.85) - pos->upper;
  const double dneg = kzrv::bvn(0.5, 0.2, -0.85) - neg->upper;
  std::printf("bvn(0.5, 0.2, 0.85) - exact = %.3g, bvn(0.5, 0.2, -0.85) - exact = %.3g\n", dpos, dneg);
  EXPECT_LT(dpos, 0);
  EXPECT_GT(dpos, -1e-7);
  EXPECT_GT(dneg, 0);
  EXPECT_LT(dneg, 1e-7);
}

TEST(Bvn, PerfectCorrelationAndBeyond) {
  for (double h : grid)
    for (double k : grid) {
      const double plus = kzrv::bvn(h, k, 1.0);
      const double minus = kzrv::bvn(h, k, -1.0);
      EXPECT_EQ(plus, kzrv::phid(-std::max(h, k)));
      EXPECT_EQ(minus, std::max(0.0, kzrv::phid(-h) - kzrv::phid(k)));
      if (h >= -k) {
        EXPECT_EQ(minus, 0.0);
        EXPECT_FALSE(std::signbit(minus)) << h << " " << k;
      }
      for (double beyond : {1.0000001, 1.5, 1e300, inf}) {
        EXPECT_EQ(kzrv::bvn(h, k, beyond), plus);
        EXPECT_EQ(kzrv::bvn(h, k, -beyond), minus);
      }
    }
}

TEST(Bvn, NaNCorrelationGivesZero) {
  for (double h : grid)
    for (double k : grid) {
      EXPECT_EQ(kzrv::bvn(h, k, nan), 0.0);
      EXPECT_EQ(kzrv::bvn(h, k, -nan), 0.0);
    }
}

TEST(Bvn, CutOffsKeepHugeExponentsOut) {
  // With h k' far below -100, exp(-hk/2) overflows while Phi(-b/a) is 0:
  // the term is skipped, not turned into inf * 0.  The true values here are
  // below 1e-190.
  const double cases[][3] = {{-30.0, 50.0, 0.9}, {50.0, -30.0, 0.9}, {30.0, 50.0, -0.9},
                             {-45.0, 45.0, 0.999}, {-60.0, 20.0, 0.8}};
  for (const auto& c : cases) {
    const double v = kzrv::bvn(c[0], c[1], c[2]);
    EXPECT_TRUE(std::isfinite(v)) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_LT(std::fabs(v), 2e-7);
  }
}

TEST(Bvn, InfiniteLimitsGiveTheLimitValues) {
  // -inf drops a variable, +inf leaves no mass; the correlation no longer
  // matters, NaN included.  The formulas would meet inf - inf here, e.g. at
  // h = -inf, k < 0, r > 0.
  const double rs[] = {-inf, -1.5, -1.0, -0.9, -0.8, -0.5, -0.0, 0.0, 0.5, 0.79, 0.8, 0.9, 1.0, 1.5, inf, nan};
  const double ks[] = {-2.0, -0.3, 0.0, 1.7, 40.0};
  for (double r : rs) {
    for (double k : ks) {
      EXPECT_EQ(kzrv::bvn(-inf, k, r), kzrv::phid(-k)) << k << " " << r;
      EXPECT_EQ(kzrv::bvn(k, -inf, r), kzrv::phid(-k)) << k << " " << r;
      EXPECT_EQ(kzrv::bvn(inf, k, r), 0.0);
      EXPECT_EQ(kzrv::bvn(k, inf, r), 0.0);
    }
    EXPECT_EQ(kzrv::bvn(-inf, -inf, r), 1.0);
    EXPECT_EQ(kzrv::bvn(inf, -inf, r), 0.0);
    EXPECT_EQ(kzrv::bvn(-inf, inf, r), 0.0);
    EXPECT_EQ(kzrv::bvn(inf, inf, r), 0.0);
    EXPECT_EQ(kzrv::bvn(inf, nan, r), 0.0);
    EXPECT_TRUE(std::isnan(kzrv::bvn(-inf, nan, r)));
  }
}

TEST(Bvn, InfiniteLimitsContinueTheFiniteValues) {
  // Beyond |h| = 37 Phi saturates, so the method itself has reached the
  // limit to within its own error.
  for (double r : {-1.5, -1.0, -0.9, -0.8, -0.5, 0.0, 0.5, 0.79, 0.8, 0.9, 0.999, 1.0})
    for (double k : grid) {
      EXPECT_NEAR(kzrv::bvn(-38.0, k, r), kzrv::bvn(-inf, k, r), 2e-7) << k << " " << r;
      EXPECT_NEAR(kzrv::bvn(k, -38.0, r), kzrv::bvn(k, -inf, r), 2e-7) << k << " " << r;
      EXPECT_NEAR(kzrv::bvn(38.0, k, r), kzrv::bvn(inf, k, r), 2e-7) << k << " " << r;
      EXPECT_NEAR(kzrv::bvn(k, 38.0, r), kzrv::bvn(k, inf, r), 2e-7) << k << " " << r;
    }
}

}  // namespace
