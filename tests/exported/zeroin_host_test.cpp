// zeroin_ as a host calls it: a plain C function passed by address.
#include <cmath>
#include <limits>
#include <vector>

#include "support/host_library.hpp"

namespace {

std::vector<const double*> seen_addresses;
std::vector<double> seen_points;

double host_quadratic(const double* x) {
  seen_addresses.push_back(x);
  seen_points.push_back(*x);
  return *x * *x - 2.0;
}

// NaN at 0, a plain line elsewhere.
double host_nan_at_zero(const double* x) {
  seen_points.push_back(*x);
  return *x == 0.0 ? std::numeric_limits<double>::quiet_NaN() : *x - 0.3;
}

TEST(HostZeroin, CallsTheFunctionWithItsOwnVariable) {
  HostLibrary lib;
  auto zeroin = lib.fn<decltype(zeroin_)>("zeroin_");
  seen_addresses.clear();
  seen_points.clear();
  const double ax = 0.0, bx = 2.0, abstol = 1e-12, reltol = 1e-12;
  const double x = zeroin(host_quadratic, &ax, &bx, &abstol, &reltol);
  EXPECT_NEAR(x, std::sqrt(2.0), 4e-12);
  ASSERT_GE(seen_points.size(), 3u);
  EXPECT_EQ(seen_points[0], 0.0);
  EXPECT_EQ(seen_points[1], 2.0);
  for (const double* p : seen_addresses) {
    EXPECT_NE(p, &ax);
    EXPECT_NE(p, &bx);
  }
  EXPECT_EQ(ax, 0.0);
  EXPECT_EQ(bx, 2.0);
  EXPECT_EQ(abstol, 1e-12);
}

double host_log(const double* x) { return std::log(*x); }

// An infinite value at an end of the bracket no longer keeps a stale far
// end: the root of log on (0, 10] is found (it was 7.7e-13).
TEST(HostZeroin, InfiniteEndValue) {
  HostLibrary lib;
  auto zeroin = lib.fn<decltype(zeroin_)>("zeroin_");
  const double ax = 0.0, bx = 10.0, tol = 1e-12;
  const double x = zeroin(host_log, &ax, &bx, &tol, &tol);
  EXPECT_NEAR(x, 1.0, 1e-11);
}

TEST(HostZeroin, ReturnsForHostileTolerances) {
  HostLibrary lib;
  auto zeroin = lib.fn<decltype(zeroin_)>("zeroin_");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double ax = 0.0, bx = 1.0;
  for (double tol : {nan, -1.0, inf, 0.0}) {
    seen_points.clear();
    const double x = zeroin(host_nan_at_zero, &ax, &bx, &tol, &tol);
    EXPECT_LT(seen_points.size(), 2000u) << tol;
    EXPECT_GE(x, 0.0) << tol;
    EXPECT_LE(x, 1.0) << tol;
    if (tol == inf) {
      EXPECT_EQ(seen_points.size(), 2u);
    }
  }
}

}  // namespace
