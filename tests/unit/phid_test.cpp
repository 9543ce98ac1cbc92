#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "normal/accuracy.hpp"
#include "normal/phid.hpp"

namespace {

struct PhiRow {
  double z, phi_pos, phi_neg;
};

const PhiRow phi_table[] = {
#include "reference/phid_table.inc"
};

constexpr double split = kzrv::phid_split;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double rel(double got, double want) { return want == 0.0 ? std::fabs(got) : std::fabs(got - want) / want; }

TEST(Phid, AgreesWithHighPrecisionTablePerRange) {
  // Largest errors per range against the mpmath table.  Absolute error is
  // what the method controls; the relative error of the lower tail grows
  // from 1e-14 at |z| = 3 to a few 1e-9 at the split, where the rational
  // approximation hands over to the continued fraction.
  struct Range { const char* name; double max_abs, max_rel; };
  Range ranges[] = {{"near |z| <= 3", 0, 0}, {"near 3 < |z| < split", 0, 0},
                    {"tail split <= |z| <= 37", 0, 0}};
  for (const PhiRow& row : phi_table) {
    Range& r = ranges[row.z <= 3.0 ? 0 : row.z < split ? 1 : 2];
    for (double z : {row.z, -row.z}) {
      const double want = z < 0 ? row.phi_neg : row.phi_pos;
      const double got = kzrv::phid(z);
      r.max_abs = std::max(r.max_abs, std::fabs(got - want));
      if (z <= 0) r.max_rel = std::max(r.max_rel, rel(got, want));
    }
  }
  for (const Range& r : ranges)
    std::printf("phid %-24s max abs %.3g  max rel (lower tail) %.3g\n", r.name, r.max_abs, r.max_rel);
  EXPECT_LT(ranges[0].max_abs, kzrv::phid_abs_error);
  EXPECT_LT(ranges[0].max_rel, kzrv::phid_rel_error_central);
  EXPECT_LT(ranges[1].max_abs, kzrv::phid_abs_error);
  EXPECT_LT(ranges[1].max_rel, kzrv::phid_rel_error_tail);
  EXPECT_LT(ranges[2].max_abs, 1e-20);
  EXPECT_LT(ranges[2].max_rel, kzrv::phid_rel_error_tail);
}

TEST(Phid, ExactValuesAndSpecialArguments) {
  EXPECT_EQ(kzrv::phid(0.0), 0.5);
  EXPECT_EQ(kzrv::phid(-0.0), 0.5);
  EXPECT_EQ(kzrv::phid(inf), 1.0);
  EXPECT_EQ(kzrv::phid(-inf), 0.0);
  EXPECT_TRUE(std::isnan(kzrv::phid(nan)));
  EXPECT_TRUE(std::isnan(kzrv::phid(-nan)));
}

TEST(Phid, CutAtThirtySeven) {
  const double below = kzrv::phid(-37.0);
  EXPECT_GT(below, 0.0);  // still computed in the tail range
  EXPECT_LT(below, 1e-298);
  EXPECT_EQ(kzrv::phid(std::nextafter(-37.0, -inf)), 0.0);
  EXPECT_EQ(kzrv::phid(-1e300), 0.0);
  EXPECT_EQ(kzrv::phid(37.0), 1.0);
  EXPECT_EQ(kzrv::phid(std::nextafter(37.0, inf)), 1.0);
}

TEST(Phid, BothSidesOfTheSplitPoint) {
  const double tail = kzrv::phid(-split);                          // tail range
  const double near = kzrv::phid(-std::nextafter(split, 0.0));     // near range
  EXPECT_NEAR(tail / near, 1.0, 1e-7);
  EXPECT_NEAR(tail, 7.7e-13, 0.05e-13);
}

TEST(Phid, SymmetricAboutZero) {
  // Phi(z) + Phi(-z) = 1: the upper half is 1 minus the tail to within the
  // rounding of that difference, half a unit of 2^-53.  (phid(z) - 1 is
  // exact for phid(z) in [0.5, 1], and adding the tail is then exact too.)
  for (const PhiRow& row : phi_table)
    for (double z : {row.z, -row.z}) {
      const double p = kzrv::phid(z), q = kzrv::phid(-z);
      const double upper = p >= q ? p : q, lower = p >= q ? q : p;
      EXPECT_LE(std::fabs((upper - 1.0) + lower), 0x1p-54) << z;
    }
}

}  // namespace
