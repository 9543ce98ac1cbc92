#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "normal/accuracy.hpp"
#include "normal/bvnd.hpp"
#include "normal/phid.hpp"
#include "tests/support/bits.hpp"

namespace {

struct BvndRow {
  double h, k, r, upper;
  const char* group;
};

const BvndRow bvnd_table[] = {
#include "reference/bvnd_table.inc"
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

const char* regime(double r) {
  const double a = std::fabs(r);
  if (a < kzrv::bvnd_six_points_below) return "6-point  |r| < 0.3";
  if (a < kzrv::bvnd_twelve_points_below) return "12-point |r| < 0.75";
  if (a < kzrv::bvnd_arcsine_below) return "20-point |r| < 0.925";
  if (a < 1) return "correction |r| < 1";
  return "|r| >= 1";
}

TEST(Bvnd, AgreesWithHighPrecisionTable) {
  struct Worst { double err = 0; const BvndRow* at = nullptr; int n = 0; };
  std::map<std::string, Worst> by_regime, by_group;
  for (const BvndRow& row : bvnd_table) {
    const double got = kzrv::bvnd(row.h, row.k, row.r);
    const double err = std::fabs(got - row.upper);
    ASSERT_TRUE(std::isfinite(got)) << row.h << ' ' << row.k << ' ' << row.r;
    for (Worst* w : {&by_regime[regime(row.r)], &by_group[row.group]}) {
      ++w->n;
      if (err >= w->err) w->err = err, w->at = &row;
    }
    EXPECT_LT(err, kzrv::bvnd_abs_error) << "h=" << row.h << " k=" << row.k << " r=" << row.r << " (" << row.group << ")";
  }
  for (auto* m : {&by_regime, &by_group})
    for (const auto& [name, w] : *m)
      std::printf("bvnd %-22s %4d rows  max abs %.3g  at (%.17g, %.17g, %.17g)\n", name.c_str(), w.n, w.err,
                  w.at->h, w.at->k, w.at->r);
}

TEST(Bvnd, ZeroCorrelationIsTheExactProduct) {
  for (double h : {-3.0, -0.7, 0.0, 0.4, 2.2, 9.0})
    for (double k : {-1.1, 0.0, 0.25, 5.0})
      for (double r : {0.0, -0.0}) EXPECT_EQ(kzrv::bvnd(h, k, r), kzrv::phid(-h) * kzrv::phid(-k)) << h << ' ' << k;
}

TEST(Bvnd, OriginIsQuarterPlusArcsine) {
  for (double r : {-0.92, -0.6, -0.3, 0.1, 0.5, 0.74, 0.9})
    EXPECT_NEAR(kzrv::bvnd(0, 0, r), 0.25 + std::asin(r) / (2 * pi), 1e-15) << r;
  EXPECT_NEAR(kzrv::bvnd(0, 0, 0.5), 1.0 / 3.0, 1e-15);
}

TEST(Bvnd, SwitchPointsAreContinuous) {
  // Each switch changes the rule or the whole form; the values just below
  // and at the switch agree to a few units of rounding.
  const double pairs[][2] = {{0, 0}, {0.5, 0.2}, {-1, 1.3}, {1.2, 1.2}, {-0.7, -2}, {2.5, -0.4}, {0.1, 3.5}};
  double worst = 0;
  for (double t : {kzrv::bvnd_six_points_below, kzrv::bvnd_twelve_points_below,
                   kzrv::bvnd_arcsine_below})
    for (double sign : {1.0, -1.0})
      for (const auto& p : pairs) {
        const double below = kzrv::bvnd(p[0], p[1], sign * std::nextafter(t, 0.0));
        const double at = kzrv::bvnd(p[0], p[1], sign * t);
        worst = std::max(worst, std::fabs(at - below));
        EXPECT_LT(std::fabs(at - below), 1e-15) << t * sign << ' ' << p[0] << ' ' << p[1];
      }
  std::printf("bvnd largest jump across a switch %.3g\n", worst);
}

TEST(Bvnd, PerfectAndBeyondPerfectCorrelation) {
  for (double h : {-2.0, -0.4, 0.0, 0.4, 1.5})
    for (double k : {-1.0, 0.0, 0.4, 2.0}) {
      const double pos = kzrv::phid(-std::max(h, k));
      const double neg = std::max(0.0, kzrv::phid(-h) - kzrv::phid(k));
      EXPECT_EQ(kzrv::bvnd(h, k, 1.0), pos);
      EXPECT_EQ(kzrv::bvnd(h, k, 1.5), pos);
      EXPECT_EQ(kzrv::bvnd(h, k, inf), pos);
      EXPECT_EQ(kzrv::bvnd(h, k, -1.0), neg);
      EXPECT_EQ(kzrv::bvnd(h, k, -1.5), neg);
    }
  const double zero = kzrv::bvnd(0.5, -0.5, -1.0);  // h >= -k: exactly +0
  EXPECT_EQ(zero, 0.0);
  EXPECT_FALSE(std::signbit(zero));
}

TEST(Bvnd, InfiniteLimitsGiveTheLimit) {
  // -inf drops its variable, +inf empties the event; in every regime of r.
  for (double r : {0.0, 0.2, -0.5, 0.8, -0.93, 0.99, -1.0, 1.0, 2.0}) {
    for (double v : {-3.0, -0.5, 0.0, 0.7, 4.0}) {
      EXPECT_EQ(kzrv::bvnd(-inf, v, r), kzrv::phid(-v)) << r << ' ' << v;
      EXPECT_EQ(kzrv::bvnd(v, -inf, r), kzrv::phid(-v)) << r << ' ' << v;
      EXPECT_EQ(kzrv::bvnd(inf, v, r), 0.0) << r << ' ' << v;
      EXPECT_EQ(kzrv::bvnd(v, inf, r), 0.0) << r << ' ' << v;
    }
    EXPECT_EQ(kzrv::bvnd(-inf, -inf, r), 1.0);
    EXPECT_EQ(kzrv::bvnd(-inf, inf, r), 0.0);
    EXPECT_EQ(kzrv::bvnd(inf, -inf, r), 0.0);
    EXPECT_EQ(kzrv::bvnd(inf, inf, r), 0.0);
  }
  // The finite neighbours of the limits are on the general path and tend
  // to the same values.
  EXPECT_NEAR(kzrv::bvnd(-40, 0.7, 0.5), kzrv::phid(-0.7), 1e-16);
  EXPECT_NEAR(kzrv::bvnd(0.7, -40, -0.95), kzrv::phid(-0.7), 1e-16);
  EXPECT_EQ(kzrv::bvnd(40, 0.7, 0.95), 0.0);
}

TEST(Bvnd, NotANumber) {
  // A NaN correlation gives 0 for finite limits; with an infinite limit
  // the probability does not depend on r and the limit value stands.
  for (double h : {-1.0, 0.0, 2.0})
    for (double k : {-0.3, 1.0}) EXPECT_EQ(kzrv::bvnd(h, k, nan), 0.0) << h << ' ' << k;
  EXPECT_EQ(kzrv::bvnd(-inf, 1.0, nan), kzrv::phid(-1.0));
  EXPECT_EQ(kzrv::bvnd(2.0, inf, nan), 0.0);
  EXPECT_EQ(kzrv::bvnd(-inf, -inf, nan), 1.0);
  // NaN limits are not checked: the arcsine form and the perfect
  // correlation of positive sign carry them into the result, as does a
  // limit of -inf, which leaves the NaN one alone; +inf leaves no mass.
  for (double r : {0.0, 0.5, 0.8, 1.0}) {
    EXPECT_TRUE(std::isnan(kzrv::bvnd(nan, 0.5, r))) << r;
    EXPECT_TRUE(std::isnan(kzrv::bvnd(0.5, nan, r))) << r;
    EXPECT_TRUE(std::isnan(kzrv::bvnd(nan, -inf, r))) << r;
    EXPECT_EQ(kzrv::bvnd(nan, inf, r), 0.0) << r;
  }
}

}  // namespace

namespace {

TEST(Bvnd, PreparedFirstLimitGivesTheSameBits) {
  const auto same = kzrv::test::same_bits;
  for (const BvndRow& row : bvnd_table) {
    const kzrv::BvndLimit h = kzrv::prepare_bvnd_limit(row.h);
    EXPECT_TRUE(same(kzrv::bvnd(h, row.k, row.r), kzrv::bvnd(row.h, row.k, row.r)))
        << row.h << " " << row.k << " " << row.r;
  }
  for (double h : {-inf, inf, nan, 0.0, -0.0, 1e300, -1e300})
    for (double k : {-inf, inf, nan, 0.5, 1e300})
      for (double r : {0.5, 0.95, -0.95, 1.0, -1.0, nan})
        EXPECT_TRUE(same(kzrv::bvnd(kzrv::prepare_bvnd_limit(h), k, r), kzrv::bvnd(h, k, r)))
            << h << " " << k << " " << r;
}

}  // namespace
