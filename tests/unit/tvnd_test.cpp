#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "normal/accuracy.hpp"
#include "normal/bvnd.hpp"
#include "normal/phid.hpp"
#include "normal/tvnd.hpp"

namespace {

struct TvndRow {
  double h[3], r[3], p;
};

constexpr double inf = std::numeric_limits<double>::infinity();

const TvndRow tvnd_table[] = {
#include "reference/tvnd_table.inc"
};

enum Regime { integrated, reflected, beyond_cut, degenerate, infinite, n_regimes };
const char* const regime_names[n_regimes] = {"integrated, first limit <= 0",
                                             "integrated after reflection", "first limit beyond 8.5",
                                             "correlation of magnitude 1", "infinite limit"};

Regime regime_of(const TvndRow& row) {
  double first = 0.0;  // the limit of largest magnitude, by the tie rule
  const double a1 = std::fabs(row.h[0]), a2 = std::fabs(row.h[1]), a3 = std::fabs(row.h[2]);
  first = a2 >= std::max(a1, a3) ? row.h[1] : a3 >= std::max(a1, a2) ? row.h[2] : row.h[0];
  for (double h : row.h)
    if (std::isinf(h)) return infinite;
  for (double r : row.r)
    if (std::fabs(r) == 1.0) return degenerate;
  if (std::fabs(first) >= 8.5) return beyond_cut;
  return first > 0.0 ? reflected : integrated;
}

TEST(Tvnd, AgreesWithHighPrecisionTablePerRegime) {
  double max_err[n_regimes] = {};
  int count[n_regimes] = {};
  for (const TvndRow& row : tvnd_table) {
    const Regime g = regime_of(row);
    const double got = kzrv::tvnd(row.h, row.r);
    ASSERT_FALSE(std::isnan(got)) << row.h[0] << " " << row.h[1] << " " << row.h[2];
    // A probability up to the absolute accuracy: deep in the tails the
    // bivariate integrand may be a few 1e-24 below 0.
    EXPECT_GE(got, -1e-16);
    EXPECT_LE(got, 1.0 + 1e-16);
    const double err = std::fabs(got - row.p);
    EXPECT_LT(err, kzrv::tvnd_abs_error) << regime_names[g] << ": h = (" << row.h[0] << ", " << row.h[1] << ", "
                          << row.h[2] << "), r = (" << row.r[0] << ", " << row.r[1] << ", "
                          << row.r[2] << "), got " << got << ", want " << row.p;
    max_err[g] = std::max(max_err[g], err);
    ++count[g];
  }
  for (int g = 0; g < n_regimes; ++g) {
    std::printf("tvnd %-32s %3d cases, max abs error %.3g\n", regime_names[g], count[g], max_err[g]);
    EXPECT_GT(count[g], 0) << regime_names[g];
  }
}

TEST(Tvnd, CentreAndIndependence) {
  const double zero[3] = {0, 0, 0}, half[3] = {0.5, 0.5, 0.5};
  EXPECT_NEAR(kzrv::tvnd(zero, half), 0.25, 1e-15);
  const double none[3] = {0, 0, 0};
  const double limits[][3] = {{0.3, -1.2, 2.0}, {-2.5, 1.0, -0.7}, {4.0, 3.0, 5.0}, {1.0, 1.0, -1.0}};
  for (const auto& h : limits)
    EXPECT_NEAR(kzrv::tvnd(h, none), kzrv::phid(h[0]) * kzrv::phid(h[1]) * kzrv::phid(h[2]), 2e-15);
}

TEST(Tvnd, NoIntegralBeyondTheCut) {
  // The first variable's limit at -8.5 or below: exactly 0.  At 8.5 or
  // above: exactly the bivariate distribution function of the other two,
  // in the order the reordering gives them.
  const double r[3] = {0.4, -0.2, 0.6};  // r21, r31, r32
  for (double big : {8.5, 9.0, 40.0}) {
    const double h1[3] = {-big, 0.5, -0.3};
    EXPECT_EQ(kzrv::tvnd(h1, r), 0.0);
    const double h1p[3] = {big, 0.5, -0.3};
    EXPECT_EQ(kzrv::tvnd(h1p, r), kzrv::bvnd(-0.5, 0.3, r[2]));
    const double h2p[3] = {0.5, big, -0.3};  // X2 first: the others are X1, X3 with r31
    EXPECT_EQ(kzrv::tvnd(h2p, r), kzrv::bvnd(-0.5, 0.3, r[1]));
    const double h3p[3] = {0.5, -0.3, big};  // X3 first: X2, X1 with r21
    EXPECT_EQ(kzrv::tvnd(h3p, r), kzrv::bvnd(0.3, -0.5, r[0]));
  }
  const double just_inside[3] = {std::nextafter(-8.5, 0.0), 0.5, -0.3};
  const double p = kzrv::tvnd(just_inside, r);
  EXPECT_GT(p, 0.0);
  EXPECT_LT(p, 1e-17);
}

// A hand-over object that logs every write, and an integrand that records
// what it is given.
// A hand-over value whose members no call produces, to tell written
// members from kept ones.
constexpr double marker = -7.25e77;
constexpr kzrv::TrivariateHandover marked{marker, marker, marker, marker, marker};

TEST(Tvnd, HandOverHoldsTheConditionalProblem) {
  // X3 has the largest limit (2.0 > 0): reordered, then reflected.
  const double h[3] = {0.3, -1.2, 2.0}, r[3] = {0.6, -0.3, 0.45};
  kzrv::TrivariateHandover ho = marked;
  const double p = kzrv::tvnd(h, r, ho);

  // After the exchange of X1 and X3 and the reflection: b1 = -2, b2 = -1.2,
  // b3 = 0.3, r21 = -0.45 (was r32), r31 = 0.3 (was r31, negated), r32 = 0.6.
  const double r21 = -0.45, r31 = 0.3, r32 = 0.6;
  const double s21 = std::sqrt(1.0 - r21 * r21), s31 = std::sqrt(1.0 - r31 * r31);
  EXPECT_EQ(ho.rho, (r32 - r21 * r31) / (s21 * s31));
  EXPECT_EQ(ho.b2p, -1.2 / s21);
  EXPECT_EQ(ho.rho21, r21 / s21);
  EXPECT_EQ(ho.b3p, 0.3 / s31);
  EXPECT_EQ(ho.rho31, r31 / s31);

  // What the hand-over value held before does not change the result.
  kzrv::TrivariateHandover zero{};
  EXPECT_EQ(kzrv::tvnd(h, r, zero), p);
  EXPECT_EQ(kzrv::tvnd(h, r), p);
}

TEST(Tvnd, WithoutIntegralOnlyTheSlopesAreWritten) {
  const double r[3] = {0.6, -0.3, 0.45};
  const auto only_slopes_written = [](const kzrv::TrivariateHandover& ho) {
    EXPECT_EQ(ho.b2p, marker);
    EXPECT_EQ(ho.b3p, marker);
    EXPECT_EQ(ho.rho, marker);
  };
  {
    const double h[3] = {0.3, 9.0, -1.0};  // X2 first, reflected, beyond the cut
    kzrv::TrivariateHandover ho = marked;
    kzrv::tvnd(h, r, ho);
    only_slopes_written(ho);
    EXPECT_EQ(ho.rho21, -0.6);
    EXPECT_EQ(ho.rho31, -0.45);
  }
  {
    const double h[3] = {-inf, 0.2, 0.1};  // no reordering, no reflection
    kzrv::TrivariateHandover ho = marked;
    EXPECT_EQ(kzrv::tvnd(h, r, ho), 0.0);
    only_slopes_written(ho);
    EXPECT_EQ(ho.rho21, 0.6);
    EXPECT_EQ(ho.rho31, -0.3);
  }
  {
    // X1 = X2 with X1 first: the exact degenerate value, no integral.
    const double h[3] = {-2.0, 0.5, -0.3}, rd[3] = {1.0, 0.4, 0.4};
    kzrv::TrivariateHandover ho = marked;
    const double p = kzrv::tvnd(h, rd, ho);
    only_slopes_written(ho);
    EXPECT_EQ(p, kzrv::bvnd(2.0, 0.3, 0.4));  // P(X1 < min(-2, 0.5), X3 < -0.3)
  }
}

TEST(Tvnd, TiesTakeVariableTwoThenThree) {
  // With |h1| = |h2| = |h3| variable 2 goes first: the handed-over slopes
  // tell which variable the integral runs over.
  const double r[3] = {0.3, 0.4, 0.5};
  kzrv::TrivariateHandover ho{};
  const double all[3] = {-1.0, -1.0, -1.0};
  kzrv::tvnd(all, r, ho);
  // X2 first: r21 stays 0.3, r31 becomes r32 = 0.5.
  EXPECT_EQ(ho.rho21, 0.3 / std::sqrt(1.0 - 0.09));
  EXPECT_EQ(ho.rho31, 0.5 / std::sqrt((1.0 - 0.5) * (1.0 + 0.5)));
  const double two_three[3] = {0.2, -1.0, 1.0};
  kzrv::tvnd(two_three, r, ho);  // X2 first again (|h2| = |h3|)
  EXPECT_EQ(ho.b2p, 0.2 / std::sqrt(1.0 - 0.09));
  const double three_one[3] = {-1.0, 0.2, 1.0};
  kzrv::tvnd(three_one, r, ho);  // X3 before X1: reflected, b3 is h1
  EXPECT_EQ(ho.b3p, -1.0 / std::sqrt(1.0 - 0.16));
  EXPECT_EQ(ho.rho21, -0.5 / std::sqrt((1.0 - -0.5) * (1.0 + -0.5)));
}

TEST(Tvnd, InfiniteLimitsTakeTheLimitValue) {
  const double r[3] = {0.4, 0.5, 0.6};
  const double cases[][3] = {{inf, 0.3, -0.2}, {0.3, inf, -0.2}, {0.3, -0.2, inf}};
  for (const auto& h : cases) {
    const double p = kzrv::tvnd(h, r);
    EXPECT_FALSE(std::isnan(p));
  }
  const double drop1[3] = {inf, 0.3, -0.2};
  EXPECT_EQ(kzrv::tvnd(drop1, r), kzrv::bvnd(-0.3, 0.2, 0.6));
  const double drop12[3] = {inf, inf, -0.2};
  EXPECT_EQ(kzrv::tvnd(drop12, r), kzrv::phid(-0.2));
  const double drop23[3] = {-0.7, inf, inf};
  EXPECT_EQ(kzrv::tvnd(drop23, r), kzrv::phid(-0.7));
  const double all[3] = {inf, inf, inf};
  EXPECT_EQ(kzrv::tvnd(all, r), 1.0);
  for (const auto& h : {std::array<double, 3>{-inf, 0.3, 0.2}, std::array<double, 3>{0.3, 2.0, -inf},
                        std::array<double, 3>{inf, -inf, 2.0}, std::array<double, 3>{-inf, 3.0, inf},
                        std::array<double, 3>{inf, inf, -inf}})
    EXPECT_EQ(kzrv::tvnd(h.data(), r), 0.0) << h[0] << " " << h[1] << " " << h[2];
}

TEST(Tvnd, DegenerateCorrelationIsTheLimitOfNearbyOnes) {
  // At |r| = 1 the exact reduction; just inside, the integral.  They join.
  const double h[3] = {-1.0, 0.5, 0.8};
  for (double s : {1.0, -1.0}) {
    const double at[3] = {s, 0.3, s * 0.3};
    const double near[3] = {s * (1.0 - 1e-9), 0.3, s * 0.3};
    const double p = kzrv::tvnd(h, at), q = kzrv::tvnd(h, near);
    EXPECT_FALSE(std::isnan(p));
    EXPECT_NEAR(p, q, 1e-5) << s;
  }
}

}  // namespace
