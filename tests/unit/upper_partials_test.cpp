// The closed-form partials of L(h, k, r) against numerical differentiation
// of the exact L at 40 digits (tests/reference/gen_upper_partials.py).
#include "normal/accuracy.hpp"
#include "normal/upper_partials.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "normal/bvnd.hpp"
#include "normal/phid.hpp"

namespace {

struct Row {
  double h, k, r, dh, dk, dr;
};

const Row table[] = {
#include "reference/upper_partials_table.inc"
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string regime(double r) {
  const double a = std::fabs(r);
  if (a < kzrv::bvnd_six_points_below) return "|r| < 0.3";
  if (a < kzrv::bvnd_twelve_points_below) return "|r| < 0.75";
  if (a < kzrv::bvnd_arcsine_below) return "|r| < 0.925";
  if (a < 0.9999) return "|r| < 0.9999";
  return "|r| >= 0.9999";
}

// Error relative to the value, with an absolute floor at the noise of the
// differentiated reference (about 1e-60: values below it are not
// resolved by the reference).
double err(double got, double want) {
  return std::fabs(got - want) / std::fmax(std::fabs(want), 1e-48);
}

TEST(UpperPartials, AgreeWithDifferentiatedExactProbability) {
  std::map<std::string, double> worst;
  for (const Row& row : table) {
    const kzrv::UpperPartials d = kzrv::upper_partials(row.h, row.k, row.r);
    const double e = std::fmax(err(d.dh, row.dh), std::fmax(err(d.dk, row.dk), err(d.dr, row.dr)));
    double& w = worst[regime(row.r)];
    w = std::fmax(w, e);
    EXPECT_LE(e, kzrv::upper_partials_rel_error) << row.h << " " << row.k << " " << row.r;
  }
  for (const auto& [name, e] : worst) std::printf("partials %-14s max rel %.3g\n", name.c_str(), e);
}

TEST(UpperPartials, PerfectCorrelation) {
  const double phi = 0.3989422804014327;  // density at 0
  // r = 1: L = Phi(-max(h, k)); the larger limit carries the derivative.
  kzrv::UpperPartials d = kzrv::upper_partials(0.0, -1.0, 1.0);
  EXPECT_DOUBLE_EQ(d.dh, -phi);
  EXPECT_EQ(d.dk, 0.0);
  EXPECT_EQ(d.dr, 0.0);
  // On the line h = k each side takes half, the density is unbounded.
  d = kzrv::upper_partials(0.0, 0.0, 1.0);
  EXPECT_DOUBLE_EQ(d.dh, -0.5 * phi);
  EXPECT_DOUBLE_EQ(d.dk, -0.5 * phi);
  EXPECT_EQ(d.dr, inf);
  // r = -1: L = max(0, Phi(-h) - Phi(k)), positive only where h + k < 0.
  d = kzrv::upper_partials(0.0, -1.0, -1.0);
  EXPECT_DOUBLE_EQ(d.dh, -phi);
  EXPECT_DOUBLE_EQ(d.dk, -phi * std::exp(-0.5));
  d = kzrv::upper_partials(0.0, 1.0, -1.0);
  EXPECT_EQ(d.dh, 0.0);
  EXPECT_EQ(d.dk, 0.0);
  // Beyond +-1 as at +-1.
  d = kzrv::upper_partials(0.3, -0.2, 1.5);
  const kzrv::UpperPartials e = kzrv::upper_partials(0.3, -0.2, 1.0);
  EXPECT_EQ(d.dh, e.dh);
  EXPECT_EQ(d.dk, e.dk);
}

TEST(UpperPartials, NearPerfectCorrelationApproachesTheLimit) {
  // As r -> 1 off the line h = k, dL/dh tends to that of Phi(-max(h, k))
  // and the density to 0, without cancellation.
  for (double om : {1e-4, 1e-8, 1e-12}) {
    const kzrv::UpperPartials d = kzrv::upper_partials(0.5, 0.0, 1.0 - om);
    EXPECT_NEAR(d.dh, -0.3989422804014327 * std::exp(-0.125), 1e-12 + std::sqrt(om));
    EXPECT_GE(d.dk, -1e-20);
    EXPECT_GE(d.dr, 0.0);
    EXPECT_LT(d.dr, 1e-20 + om);
  }
}

TEST(UpperPartials, InfiniteAndNotANumber) {
  // +inf leaves no mass; -inf drops its variable.
  kzrv::UpperPartials d = kzrv::upper_partials(inf, 0.3, nan);
  EXPECT_EQ(d.dh, 0.0);
  EXPECT_EQ(d.dk, 0.0);
  EXPECT_EQ(d.dr, 0.0);
  d = kzrv::upper_partials(-inf, 0.0, 0.5);
  EXPECT_EQ(d.dh, 0.0);
  EXPECT_DOUBLE_EQ(d.dk, -0.3989422804014327);
  EXPECT_EQ(d.dr, 0.0);
  d = kzrv::upper_partials(0.0, -inf, 0.5);
  EXPECT_DOUBLE_EQ(d.dh, -0.3989422804014327);
  d = kzrv::upper_partials(nan, 0.0, 0.5);
  EXPECT_TRUE(std::isnan(d.dh) && std::isnan(d.dk) && std::isnan(d.dr));
  d = kzrv::upper_partials(0.0, 0.0, nan);
  EXPECT_TRUE(std::isnan(d.dh) && std::isnan(d.dk) && std::isnan(d.dr));
}

}  // namespace
