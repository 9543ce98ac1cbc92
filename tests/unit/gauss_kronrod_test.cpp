#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numeric/gauss_kronrod.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// An integrand that records where it was evaluated.
template <class G>
struct Recorder {
  G g;
  std::vector<double> at;
  double operator()(double x) {
    at.push_back(x);
    return g(x);
  }
};
template <class G>
Recorder<G> record(G g) {
  return Recorder<G>{g, {}};
}

// x^d and its integral over [a, b].
struct Monomial {
  int d;
  double operator()(double x) const { return std::pow(x, d); }
  double integral(double a, double b) const {
    return (std::pow(b, d + 1) - std::pow(a, d + 1)) / (d + 1);
  }
};

TEST(Krnrdd, TwentyThreeInteriorEvaluationsInRuleOrder) {
  auto f = record([](double x) { return std::exp(x); });
  const double a = 1.0, b = 3.0;
  const kzrv::KronrodEstimate est = kzrv::krnrdd(a, b, f);
  ASSERT_EQ(f.at.size(), 23u);
  EXPECT_EQ(f.at[0], 2.0);  // centre first
  for (int j = 1; j <= 11; ++j) {
    const double dx = 1.0 * kzrv::gauss_kronrod::xgk[j];
    EXPECT_EQ(f.at[2 * j - 1], 2.0 - dx) << j;  // left node before right node
    EXPECT_EQ(f.at[2 * j], 2.0 + dx) << j;
  }
  for (double x : f.at) {
    EXPECT_GT(x, a);
    EXPECT_LT(x, b);
  }
  EXPECT_NEAR(est.result, std::exp(3.0) - std::exp(1.0), 3e-15 * 17.37);
  EXPECT_GE(est.abserr, 0.0);
  EXPECT_LT(est.abserr, 1e-12);
}

TEST(Krnrdd, GaussPartExactToDegree21KronrodToDegree35) {
  // Up to degree 21 both rules are exact: the error estimate is at the
  // rounding level.  From 22 to 35 only the Kronrod rule is: the result
  // stays exact while the error estimate, the gap to the Gauss rule, is not
  // small, which tells that the result is the Kronrod sum.  "Exact" is up
  // to the stored tables: the Kronrod weights sum to 2 (1 + 1.1e-15) and
  // the node errors weigh in with the degree, 2e-14 relative at degree 35.
  const double a = -0.75, b = 1.25;
  for (int d = 0; d <= 35; ++d) {
    Monomial f{d};
    const kzrv::KronrodEstimate est = kzrv::krnrdd(a, b, f);
    const double want = f.integral(a, b);
    EXPECT_NEAR(est.result, want, 2.5e-14 * std::fabs(want)) << "degree " << d;
    if (d <= 21) {
      EXPECT_LT(est.abserr, 2e-14 * std::fabs(want)) << "degree " << d;
    } else {
      EXPECT_GT(est.abserr, 1e-7 * std::fabs(want)) << "degree " << d;
    }
  }
}

TEST(Krnrdd, ReversedIntervalGivesNegatedResultAndNonNegativeError) {
  auto f = [](double x) { return 1.0 / (1.0 + 25.0 * x * x); };
  const kzrv::KronrodEstimate fwd = kzrv::krnrdd(-1.0, 2.0, f);
  const kzrv::KronrodEstimate rev = kzrv::krnrdd(2.0, -1.0, f);
  EXPECT_EQ(rev.result, -fwd.result);
  EXPECT_EQ(rev.abserr, fwd.abserr);
  EXPECT_GT(rev.abserr, 0.0);
}

TEST(Adoned, EmptyIntervalCostsThreeRules) {
  auto f = record([](double x) { return x * x + 1.0; });
  EXPECT_EQ(kzrv::adoned(f, 0.7, 0.7, 0.0), 0.0);
  EXPECT_EQ(f.at.size(), 69u);
}

TEST(Adoned, AtLeastOneBisectionAndResultIsSumOfHalves) {
  // The whole-interval estimate is never returned, however loose tol is.
  auto g = [](double x) { return 1.0 / (0.01 + (x - 1.3) * (x - 1.3)); };
  auto f = record(g);
  const double got = kzrv::adoned(f, 0.0, 2.0, 1e300);
  EXPECT_EQ(f.at.size(), 69u);
  const double left = kzrv::krnrdd(0.0, 1.0, g).result;
  const double right = kzrv::krnrdd(1.0, 2.0, g).result;
  EXPECT_EQ(got, 0.0 + left + right);
  EXPECT_NE(got, kzrv::krnrdd(0.0, 2.0, g).result);
}

TEST(Adoned, NegativeOrUnreachableToleranceFillsTheTable) {
  for (double tol : {-1.0, 0.0, 1e-300}) {
    auto f = record([](double x) { return std::exp(-x * x); });
    const double got = kzrv::adoned(f, -2.0, 3.0, tol);
    EXPECT_EQ(f.at.size(), 4577u) << tol;  // 199 rules
    EXPECT_NEAR(got, 0.5 * std::sqrt(M_PI) * (std::erf(3.0) + std::erf(2.0)), 2e-15 * 1.77) << tol;
  }
  // With a polynomial of degree at most 21 every error estimate is at the
  // rounding level: a negative tolerance still fills the table.
  auto p = record(Monomial{5});
  EXPECT_NEAR(kzrv::adoned(p, -1.0, 1.0, -1.0), 0.0, 1e-16);
  EXPECT_EQ(p.at.size(), 4577u);
}

TEST(Adoned, ZeroErrorSumMeetsZeroTolerance) {
  auto f = record([](double) { return 0.0; });
  EXPECT_EQ(kzrv::adoned(f, -3.0, 5.0, 0.0), 0.0);
  EXPECT_EQ(f.at.size(), 69u);
}

TEST(Adoned, EqualLargestErrorsBisectTheLowerIndex) {
  // An even integrand on [-1, 1]: the two halves after the first bisection
  // are mirror images with bit-equal error estimates.  The lower entry (the
  // left half) must be bisected next, so the fourth rule is centred at
  // -0.75 and the fifth, on the appended right part, at -0.25.
  auto f = record([](double x) { return 1.0 / (1.0 + 16.0 * x * x); });
  kzrv::adoned(f, -1.0, 1.0, 0.0);
  ASSERT_GE(f.at.size(), 5u * 23u);
  EXPECT_EQ(f.at[1 * 23], -0.5);
  EXPECT_EQ(f.at[2 * 23], 0.5);
  EXPECT_EQ(f.at[3 * 23], -0.75);
  EXPECT_EQ(f.at[4 * 23], -0.25);
}

TEST(Adoned, BisectsTheLargestError) {
  // A peak near the right end: after the first bisection the right half has
  // the larger error and is bisected, and so on towards the peak.
  auto f = record([](double x) { return 1.0 / (1e-4 + (x - 0.9) * (x - 0.9)); });
  kzrv::adoned(f, 0.0, 1.0, 0.0);
  ASSERT_GE(f.at.size(), 5u * 23u);
  EXPECT_EQ(f.at[3 * 23], 0.625);  // [0.5, 1] split into [0.5, 0.75] ...
  EXPECT_EQ(f.at[4 * 23], 0.875);  // ... and the appended [0.75, 1]
}

TEST(Adoned, ReversedLimitsGiveTheNegatedIntegral) {
  // The subintervals mirror those of the forward call with the same error
  // estimates, but sit in the table in another order, so the sums agree to
  // rounding rather than bit for bit.
  auto f = [](double x) { return std::cos(x) * std::exp(0.3 * x); };
  const double want = (std::exp(1.2) * (0.3 * std::cos(4.0) + std::sin(4.0)) -
                       std::exp(-0.3) * (0.3 * std::cos(1.0) - std::sin(1.0))) / 1.09;
  for (double tol : {1e-8, 1e-14, -1.0}) {
    const double fwd = kzrv::adoned(f, -1.0, 4.0, tol);
    const double rev = kzrv::adoned(f, 4.0, -1.0, tol);
    EXPECT_NEAR(fwd, want, 1e-8) << tol;
    EXPECT_NEAR(rev, -fwd, 1e-15 * std::fabs(want)) << tol;
  }
}

TEST(Adoned, GaussianMassToTheTrivariateTolerance) {
  // The trivariate normal's use: the standard density's kernel over
  // [-8.5, b] to 5e-16.  The weights' sum bias of 1.1e-15 relative is the
  // floor of the accuracy.
  for (double b : {0.0, -1.0, -3.5, -8.0}) {
    auto f = [](double x) { return std::exp(-(x * x * 0.5)); };
    const double got = kzrv::adoned(f, -8.5, b, 5e-16);
    const double want =
        std::sqrt(2.0 * M_PI) * 0.5 * (std::erfc(-b / std::sqrt(2.0)) - std::erfc(8.5 / std::sqrt(2.0)));
    EXPECT_NEAR(got, want, 5e-16 + 2e-15 * want) << b;
  }
}

TEST(Adoned, NotANumberEndsAfterTheFirstBisection) {
  auto f = record([](double x) { return x > 0.9 ? nan : x; });
  EXPECT_TRUE(std::isnan(kzrv::adoned(f, 0.0, 1.0, 1e-10)));
  EXPECT_EQ(f.at.size(), 69u);
  auto g = record([](double x) { return x > 0.9 ? inf : x; });
  EXPECT_EQ(kzrv::adoned(g, 0.0, 1.0, 1e-10), inf);  // error sum inf - inf is NaN
  EXPECT_EQ(g.at.size(), 69u);
}

}  // namespace
