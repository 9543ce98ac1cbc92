// exclude_roots against the exact roots of the high-precision table
// (tests/reference/certified_table.inc, mpmath): what it proves is true.
//
// On [0, 1] a set is either decided (every exact root in exactly one of
// its simple items, in order) or undecided; between two consecutive exact
// roots (and below the first, above the last) it never reports a root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/equilibria.hpp"
#include "model/root_exclusion.hpp"
#include "model/validate.hpp"
#include "support/certified_table.hpp"
#include "support/random_sets.hpp"

namespace {

using TableItem = kzrv::tables::CertifiedItem;
using TableCase = kzrv::tables::CertifiedCase;
constexpr const auto& cases = kzrv::tables::certified_cases;

TEST(RootExclusion, ProvesOnlyWhatTheExactRootsAllow) {
  int decided = 0, smooth = 0;
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.set[0]);
    const kzrv::CheckedSet checked = kzrv::check_set(c.set, kzrv::Layout::standard());
    ASSERT_EQ(checked.code, kzrv::valid_set);
    if (!kzrv::ResidualBounds(checked.p).applies()) continue;
    ++smooth;
    double lo[8], hi[8];
    const kzrv::Exclusion all = kzrv::exclude_roots(checked.p, 0.0, 1.0, 4000, lo, hi, 8);
    int interior = 0;  // the roots with x > 0
    for (int i = 0; i < c.count; ++i) interior += c.items[i].kind == 0;
    EXPECT_NE(all.status, kzrv::Exclusion::excluded);
    if (all.status == kzrv::Exclusion::roots) {
      ++decided;
      ASSERT_EQ(all.count, interior);
      int k = 0;
      for (int i = 0; i < c.count; ++i) {
        if (c.items[i].kind != 0) continue;
        EXPECT_LE(lo[k], c.items[i].below);
        EXPECT_GE(hi[k], c.items[i].above);
        ++k;
      }
    }
    // Between the exact roots (and past the outer ones) no root.
    double from = 0.0;
    for (int i = 0; i <= c.count; ++i) {
      const bool last = i == c.count;
      if (!last && c.items[i].kind != 0) continue;
      const double to = last ? 1.0 : c.items[i].below * (1.0 - 1e-9);
      if (from < to) {
        const kzrv::Exclusion gap = kzrv::exclude_roots(checked.p, from, to, 4000, lo, hi, 8);
        EXPECT_NE(gap.status, kzrv::Exclusion::roots) << from << " " << to;
        EXPECT_EQ(gap.count, 0);
      }
      if (!last) from = c.items[i].above * (1.0 + 1e-9);
    }
  }
  EXPECT_GE(smooth, 6);
  EXPECT_GE(decided, 1);
}

// On ordinary sets it decides almost always, and finds the roots the
// refined scan finds.
TEST(RootExclusion, DecidesOrdinarySets) {
  const std::vector<double> sets = kzrv::sets::random_valid_sets(300, 13);
  int valid = 0, decided = 0;
  for (std::size_t j = 0; j < 300; ++j) {
    const kzrv::CheckedSet c = kzrv::check_set(&sets[14 * j], kzrv::Layout::standard());
    if (c.code != kzrv::valid_set) continue;
    ++valid;
    double lo[8], hi[8], roots[4 * 8];
    const kzrv::Exclusion e = kzrv::exclude_roots(c.p, 0.0, 1.0, 4000, lo, hi, 8);
    if (e.status == kzrv::Exclusion::undecided) continue;
    ++decided;
    const std::int64_t n = kzrv::find_equilibria_refined(c.p, 1e-12, 1000, roots, 8, nullptr);
    EXPECT_EQ(e.count, n) << j;
    for (std::int32_t i = 0; i < std::min<std::int32_t>(e.count, 8); ++i) {
      EXPECT_LE(lo[i] - 1e-9, roots[4 * i]) << j;
      EXPECT_GE(hi[i] + 1e-9, roots[4 * i]) << j;
    }
  }
  EXPECT_GE(decided * 100, valid * 95) << decided << " of " << valid;
}

}  // namespace
