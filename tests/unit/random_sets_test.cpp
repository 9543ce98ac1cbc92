// The seeded parameter sets of tests/support/random_sets.hpp: every set
// passes validation, the seed fixes the sequence, and the kinds of set that
// the tests rely on (A never acting at belief 0, pr(0) = 1/2) occur.
#include <gtest/gtest.h>

#include <cmath>

#include "model/equilibrium.hpp"
#include "model/validate.hpp"
#include "tests/support/random_sets.hpp"

namespace {

TEST(RandomSets, EverySetIsValid) {
  kzrv::sets::RandomSets gen(7);
  const kzrv::Layout layout = kzrv::Layout::standard();
  int nan_at_zero = 0, half_at_zero = 0;
  double set[14];
  for (int i = 0; i < 100000; ++i) {
    gen.next(set);
    ASSERT_EQ(kzrv::validate(set, layout), kzrv::valid_set) << "set " << i;
    const kzrv::Params p = kzrv::resolve(set, layout);
    if (std::isnan(kzrv::equilibrium_residual(0.0, p).residual)) ++nan_at_zero;
    if (p.mvb == p.mcb) ++half_at_zero;
  }
  EXPECT_GT(nan_at_zero, 100000 / 8);
  EXPECT_GT(half_at_zero, 100000 / 16);
}

TEST(RandomSets, SameSeedSameSets) {
  kzrv::sets::RandomSets a(42), b(42), c(43);
  const auto ta = a.table(50), tb = b.table(50), tc = c.table(50);
  EXPECT_EQ(ta, tb);
  EXPECT_NE(ta, tc);
}

}  // namespace
