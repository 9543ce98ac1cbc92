// Regression cases of faults found by the hostile-host tests and the fuzz
// targets (fuzz/), one per finding.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "normal/bvn.hpp"
#include "normal/bvnd.hpp"
#include "numeric/gauss_kronrod.hpp"
#include "normal/phid.hpp"
#include "numeric/zeroin.hpp"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Finite limits beyond about 1e154 overflowed h k, h^2 or (h - k)^2 and gave
// NaN for a well-defined probability; the limit values are exact there.
TEST(Regression, BivariateHugeFiniteLimitsAreNotNaN) {
  struct Case {
    double h, k, r, expect;
  };
  const Case cases[] = {
      {1e200, 1e200, 0.5, 0.0},      {1e300, -1e300, -0.5, 0.0},
      {-1e300, 1e300, -0.5, 0.0},    {-1e200, -1e200, 0.5, 1.0},
      {-1e200, 5.0, 0.95, kzrv::phid(-5.0)},
      {1e308, -1e308, 0.9, 0.0},     {-1e308, 1e308, -0.95, 0.0},
      {-DBL_MAX, -DBL_MAX, 0.99, 1.0}, {-1e155, 0.7, -0.85, kzrv::phid(-0.7)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kzrv::bvn(c.h, c.k, c.r), c.expect) << c.h << " " << c.k << " " << c.r;
    EXPECT_EQ(kzrv::bvnd(c.h, c.k, c.r), c.expect) << c.h << " " << c.k << " " << c.r;
    EXPECT_EQ(kzrv::bvn(c.k, c.h, c.r), c.expect) << c.k << " " << c.h << " " << c.r;
    EXPECT_EQ(kzrv::bvnd(c.k, c.h, c.r), c.expect) << c.k << " " << c.h << " " << c.r;
  }
  // NaN limits stay NaN on that path.
  EXPECT_TRUE(std::isnan(kzrv::bvn(nan, 1e200, 0.5)));
  EXPECT_TRUE(std::isnan(kzrv::bvnd(nan, 1e200, 0.5)));
}

// bvn at perfect correlation took max(h, k) with a NaN k as h, giving a
// number for bvn(h, NaN, 1) and NaN for bvn(NaN, k, 1).
TEST(Regression, BvnNaNLimitAtPerfectCorrelation) {
  for (const double r : {1.0, 1.5}) {
    EXPECT_TRUE(std::isnan(kzrv::bvn(0.0, nan, r)));
    EXPECT_TRUE(std::isnan(kzrv::bvn(nan, 0.0, r)));
    EXPECT_TRUE(std::isnan(kzrv::bvnd(0.0, nan, r)));
  }
}

// Ends of opposite signs near the top of the range overflowed c - b to an
// infinite half bracket: the first bisection left the interval for -inf and
// the answer was an end, far from the zero.
TEST(Regression, ZeroinBracketNearTheTopOfTheRange) {
  std::vector<double> points;
  auto f = [&](double x) {
    points.push_back(x);
    return x + 10.0;
  };
  const double x = kzrv::zeroin(f, -DBL_MAX, DBL_MAX, 0.0, 0.0);
  EXPECT_NEAR(x, -10.0, 1e-14);
  for (double p : points) EXPECT_TRUE(std::isfinite(p)) << p;
  // NaN at both ends: every step bisects towards ax, inside the interval.
  points.clear();
  const double y = kzrv::zeroin([&](double v) { points.push_back(v); return nan; }, DBL_MAX,
                                -5.5564066769965942e+295, nan, -1.0);
  EXPECT_TRUE(y <= DBL_MAX && y >= -5.5564066769965942e+295) << y;
  for (double p : points) EXPECT_TRUE(std::isfinite(p)) << p;
}

// The rule's centre 0.5 (a + b) and half width 0.5 (b - a), and adoned's
// midpoints, overflowed for ends near the top of the range: the nodes went
// to +-inf, outside the interval.
TEST(Regression, KronrodNodesStayBetweenEndsNearTheTopOfTheRange) {
  std::vector<double> points;
  auto f = [&](double x) {
    points.push_back(x);
    return 1.0;
  };
  const double ends[][2] = {{-DBL_MAX, -DBL_MAX}, {DBL_MAX, DBL_MAX}, {-DBL_MAX, DBL_MAX},
                            {DBL_MAX, -DBL_MAX}, {1e308, 1.5e308}};
  for (const auto& e : ends) {
    points.clear();
    const kzrv::KronrodEstimate est = kzrv::krnrdd(e[0], e[1], f);
    kzrv::adoned(f, e[0], e[1], 0.0);
    for (double p : points)
      EXPECT_TRUE(p >= std::min(e[0], e[1]) && p <= std::max(e[0], e[1])) << e[0] << " " << e[1] << ": " << p;
    if (e[0] == e[1]) {
      EXPECT_EQ(est.result, 0.0);
      EXPECT_EQ(est.abserr, 0.0);
    }
  }
}

}  // namespace
