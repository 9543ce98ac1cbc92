// The float64 filter in front of the ball arithmetic: the scan gives the
// same items whichever decided, and the filter alone decides almost every
// set.
//
// On seeded sets (tests/support/random_sets.hpp) and on the sets of the
// high-precision table (tests/reference/certified_table.inc), the filtered
// scan and the scan in ball arithmetic alone give the same items: as many,
// of the same kinds and signs, each pair overlapping (each holds the same
// root, jump or undecided stretch, to the width of the enclosures).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "certified/agreement.hpp"
#include "support/certified_table.hpp"
#include "support/random_sets.hpp"

namespace {

using kzrv::certified::testing::compare;
using kzrv::certified::testing::Outcome;

using TableItem = kzrv::tables::CertifiedItem;
using TableCase = kzrv::tables::CertifiedCase;
constexpr const auto& cases = kzrv::tables::certified_cases;

TEST(CertifiedFilter, GivesTheItemsOfTheBallArithmeticOnSeededSets) {
  const Outcome o = compare(kzrv::sets::random_valid_sets(4000, 21));
  EXPECT_EQ(o.disagree, 0) << "first at set " << o.first_disagreement;
  EXPECT_GE(o.sets, 3900);
  // The filter alone decides at least 99.9% of the sets (all 4000 measured,
  // 99.98% of 10^5: the rest are roots below 1e-8 that its Newton proves
  // but cannot hold to 2^-32 of themselves, pfn deep in the joint upper
  // tail at a negative correlation).
  EXPECT_GE(o.filter_alone * 1000, o.sets * 999) << o.filter_alone << " of " << o.sets;
}

TEST(CertifiedFilter, GivesTheItemsOfTheBallArithmeticOnTheHardTable) {
  std::vector<double> sets;
  for (const TableCase& c : cases) sets.insert(sets.end(), c.set, c.set + 14);
  const Outcome o = compare(sets);
  EXPECT_EQ(o.disagree, 0);
  EXPECT_EQ(o.sets, static_cast<std::int64_t>(std::size(cases)));
}

}  // namespace
