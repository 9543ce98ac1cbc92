// The trivariate normal by Plackett's identity against mpmath: the ordinary
// table and the hard one (|r| within 1e-8 of 1, nearly singular and
// singular matrices, tails), and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "normal/accuracy.hpp"
#include "normal/bivariate_rational.hpp"
#include "normal/trivariate_plackett.hpp"

namespace {

struct TrivariateRow {
  double h[3], r[3], p;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const TrivariateRow ordinary[] = {
#include "reference/tvnd_table.inc"
};
const TrivariateRow hard[] = {
#include "reference/trivariate_hard_table.inc"
};

template <std::size_t N>
double worst_error(const TrivariateRow (&table)[N], const char* name) {
  double worst = 0.0;
  for (const TrivariateRow& row : table) {
    const double got = kzrv::trivariate_plackett(row.h, row.r);
    const double err = std::fabs(got - row.p);
    EXPECT_LE(err, kzrv::trivariate_abs_error)
        << name << ": h = (" << row.h[0] << ", " << row.h[1] << ", " << row.h[2] << "), r = ("
        << row.r[0] << ", " << row.r[1] << ", " << row.r[2] << "), got " << got << ", want "
        << row.p;
    EXPECT_GE(got, 0.0);
    EXPECT_LE(got, 1.0);
    worst = std::max(worst, err);
  }
  std::printf("trivariate %-8s %3zu cases, max abs error %.3g\n", name, N, worst);
  return worst;
}

TEST(TrivariatePlackett, AgreesWithHighPrecisionTables) {
  worst_error(ordinary, "ordinary");
  worst_error(hard, "hard");
}

TEST(TrivariatePlackett, ExactReductions) {
  // Independent third variable: the product with the bivariate, exactly
  // the base term; all three independent at zero limits: 1/8.
  const double h[3] = {0.3, -1.2, 2.0}, r[3] = {0.6, 0.0, 0.0};
  EXPECT_EQ(kzrv::trivariate_plackett(h, r),
            0.5 * std::erfc(-2.0 / std::sqrt(2.0)) * kzrv::bivariate_rational(-0.3, 1.2, 0.6));
  const double zero[3] = {0, 0, 0};
  EXPECT_NEAR(kzrv::trivariate_plackett(zero, zero), 0.125, 1e-17);
  // An infinite limit drops its variable, -inf (or far below) gives 0.
  const double rr[3] = {0.4, -0.2, 0.6};
  const double up[3] = {inf, 0.5, -0.3}, down[3] = {0.2, -inf, 1.0}, far_down[3] = {0.2, -40.0, 1.0};
  EXPECT_EQ(kzrv::trivariate_plackett(up, rr), kzrv::bivariate_rational(-0.5, 0.3, 0.6));
  EXPECT_EQ(kzrv::trivariate_plackett(down, rr), 0.0);
  EXPECT_EQ(kzrv::trivariate_plackett(far_down, rr), 0.0);
}

TEST(TrivariatePlackett, RefusesWhatIsNoCorrelationMatrix) {
  const double h[3] = {0.1, 0.2, 0.3};
  const double refused[][3] = {
      {0.9, -0.9, 0.9},   // not positive semidefinite
      {0.5, 0.5, -0.6},   // det < 0 by 0.0375
      {1.5, 0.0, 0.0},    // |r| > 1
      {nan, 0.0, 0.0},
  };
  for (const auto& r : refused) EXPECT_TRUE(std::isnan(kzrv::trivariate_plackett(h, r))) << r[0] << r[1] << r[2];
  const double nan_limit[3] = {0.1, nan, 0.3}, r[3] = {0.1, 0.2, 0.3};
  EXPECT_TRUE(std::isnan(kzrv::trivariate_plackett(nan_limit, r)));
  // A singular matrix is a correlation matrix (X3 a combination of X1, X2).
  const double singular[3] = {0.5, 0.5, -0.5};
  EXPECT_FALSE(std::isnan(kzrv::trivariate_plackett(h, singular)));
}

TEST(TrivariatePlackett, SymmetricInThePermutationOfVariables) {
  // Exchanging X1 and X2 exchanges r31 and r32 and keeps r21.
  const double h[3] = {0.7, -0.4, 1.1}, r[3] = {0.3, -0.5, 0.45};
  const double hs[3] = {h[1], h[0], h[2]}, rs[3] = {r[0], r[2], r[1]};
  EXPECT_NEAR(kzrv::trivariate_plackett(h, r), kzrv::trivariate_plackett(hs, rs), 2e-16);
}

}  // namespace
