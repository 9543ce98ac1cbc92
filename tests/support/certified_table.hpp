// The exact roots and jumps of the high-precision table
// (tests/reference/certified_table.inc, gen_certified.py) as the tests and
// benchmarks read them.
#pragma once

namespace kzrv::tables {

struct CertifiedItem {
  int kind;  // 0 root, 1 root at 0 by the rule, 2 jump, -1 unused
  double below, above;  // below <= the exact point <= above
};

struct CertifiedCase {
  double set[14];
  int count;
  CertifiedItem items[3];
};

inline constexpr CertifiedCase certified_cases[] = {
#include "reference/certified_table.inc"
};

}  // namespace kzrv::tables
