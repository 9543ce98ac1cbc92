// The certified scan of one parameter set: every root of the residual on
// [0, 1], in exact real arithmetic, lies in one of the items it returns.
#pragma once

#include <cstdint>
#include <vector>

#include "model/parameters.hpp"

namespace kzrv::certified {

enum class Kind : std::int32_t { simple = 0, at_zero = 1, jump = 2, unresolved = 3, timed_out = 4 };

// sign_lo, sign_hi: the sign of r at the ends (-1, 0, 1; 2 not known); at
// a lower end of 0 that is the limit of r from above (the interval is
// (0, hi]), except for at_zero, where r(0) = 0.
struct Item {
  double lo, hi;
  Kind kind;
  std::int32_t sign_lo, sign_hi;
};

// The work (max_intervals, max_evaluations) bounds the scan: its items depend on the set
// alone.  max_seconds > 0 adds a wall-time limit, past which what is left
// is timed_out.
struct Budget {
  std::int64_t max_intervals;    // enclosures, Newton steps and precision raises included
  std::int64_t max_evaluations;  // the bivariate integrands' evaluations, in 64-bit words
  double max_seconds;            // wall time of the set; 0: none
};

// How intervals are decided: by the float64 interval filter first and in
// ball arithmetic what it leaves (filtered), or in ball arithmetic alone.
enum class Path { filtered, balls_only };

// What decided the intervals of a scan: the float filter alone, or the
// ball arithmetic (intervals and Newton runs handed to it).
struct Tally {
  std::int64_t filtered = 0, balls = 0;
};

// The items of a valid set in increasing order; the same items by either
// path, to the width of the enclosures.  With tally, what decided is added.
std::vector<Item> certified_scan(const Params& p, const Budget& budget, Path path = Path::filtered,
                                 Tally* tally = nullptr);

}  // namespace kzrv::certified
