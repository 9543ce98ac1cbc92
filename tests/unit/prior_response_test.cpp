#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/parameters.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"
#include "normal/phid.hpp"

namespace {

using kzrv::Params;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Params base() {
  // A valid set: msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
  return Params{0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
}

TEST(Prior, WorkedExamples) {
  Params p = base();
  p.maa = 0.0, p.mwa = 1.0, p.swwa = 2.0, p.sawa = 1.0;  // d = 1
  EXPECT_EQ(kzrv::pf_prior(p), kzrv::phid(1.0));
  p.mwa = p.maa = 0.4;
  EXPECT_EQ(kzrv::pf_prior(p), 0.5);
}

TEST(Prior, DegenerateDifference) {
  Params p = base();
  p.swwa = 1.0, p.sawa = 1.0;  // d = 0
  p.mwa = 1.0, p.maa = 0.0;
  EXPECT_EQ(kzrv::pf_prior(p), 1.0);
  p.mwa = -1.0;
  EXPECT_EQ(kzrv::pf_prior(p), 0.0);
  p.mwa = 0.0;
  EXPECT_TRUE(std::isnan(kzrv::pf_prior(p)));
  p.sawa = 2.0;  // d < 0: the power 0.5 is NaN
  p.mwa = 1.0;
  EXPECT_TRUE(std::isnan(kzrv::pf_prior(p)));
}

TEST(Response, StepAtZeroBelief) {
  struct Case { double mvb, mcb, want; } cases[] = {
      {1.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, {0.5, 0.5, 0.5}, {nan, 0.0, 0.5}, {0.0, nan, 0.5}};
  for (const Case& c : cases) {
    Params p = base();
    p.mvb = c.mvb, p.mcb = c.mcb, p.svvb = 4.0, p.svwb = nan;  // variances never read
    EXPECT_EQ(kzrv::response_probability(0.0, p), c.want) << c.mvb << " " << c.mcb;
    EXPECT_EQ(kzrv::response_probability(-0.0, p), c.want);
  }
}

TEST(Response, Formula) {
  Params p = base();  // mcb 0, mvb 1, mwb 1, svvb 1, svwb 0
  EXPECT_EQ(kzrv::response_probability(0.5, p), kzrv::phid(1.0 / std::pow(0.5, 0.5)));
  // x = 1: v is exactly 1 whatever svvb and svwb.
  p.svvb = 7.0, p.svwb = -3.0, p.mwb = 0.25, p.mcb = -0.5;
  EXPECT_EQ(kzrv::response_probability(1.0, p), kzrv::phid(0.75));
  // A negative svvb enters as its absolute value.
  Params q = base();
  q.svvb = -2.0;
  Params r = base();
  r.svvb = 2.0;
  EXPECT_EQ(kzrv::response_probability(0.3, q), kzrv::response_probability(0.3, r));
  // No clamping of x.
  EXPECT_EQ(kzrv::response_probability(2.0, base()),
            kzrv::phid((2.0 * 1.0 + (1.0 - 2.0) * 1.0) / std::pow(4.0 + 1.0, 0.5)));
  EXPECT_TRUE(std::isnan(kzrv::response_probability(nan, base())));
}

TEST(Response, ExactZeroBeyondTheCut) {
  Params p = base();
  p.mvb = -50.0, p.mwb = -50.0;  // m / sd below -37 for every x in (0, 1]
  EXPECT_EQ(kzrv::response_probability(0.5, p), 0.0);
  p.mvb = 50.0, p.mwb = 50.0;
  EXPECT_EQ(kzrv::response_probability(0.5, p), 1.0);
}

TEST(Layout, OutOfRangePositionReadsNaN) {
  const double pset[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  kzrv::Layout l = kzrv::Layout::standard();
  EXPECT_TRUE(l.in_range());
  EXPECT_EQ(kzrv::resolve(pset, l).svwb, 14.0);
  for (std::int32_t bad : {0, 15, -5, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::min()}) {
    l.position[kzrv::q_mwb] = bad;
    EXPECT_FALSE(l.in_range());
    const Params p = kzrv::resolve(pset, l);
    EXPECT_TRUE(std::isnan(p.mwb));
    EXPECT_EQ(p.mvb, 11.0);
  }
}

}  // namespace
