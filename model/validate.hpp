#pragma once

#include <cstdint>

#include "model/parameters.hpp"

namespace kzrv {

// Result codes of the validation of a parameter set (model/tables/codes.inc):
// valid_set = 1, bad_variance = -1, ..., bad_nonfinite = -9.
#define KZRV_CODE(name, NAME, value, meaning) inline constexpr std::int32_t name = value;
#include "model/tables/codes.inc"
#undef KZRV_CODE

// Code of a resolved set: 1, or -1 to -7.
std::int32_t validate(const Params& p) noexcept;

// Code of a host's set under a layout: -8 when a position of the layout
// lies outside 1..14 (nothing is read then), else validate(resolve(...)).
std::int32_t validate(const double* pset, const Layout& layout) noexcept;

// A set checked for a solve: its code and, for every code but -8, the
// values the layout gives it.
struct CheckedSet {
  std::int32_t code;
  Params p;
};

// The check of a set that is to be solved: -8 for a layout that is not
// 1..14 in some order (nothing is read then), -9 when a quantity is not a
// finite number (no test of the second moments means anything then),
// else validate(p).  The set is resolved once, here.
CheckedSet check_set(const double* pset, const Layout& layout) noexcept;

// check_set of the set with the value v in place of quantity q (0..13):
// the set a call that moves one quantity starts from.
CheckedSet check_set(const double* pset, const Layout& layout, int q, double v) noexcept;

// The checks after the layout's: -9 for a value that is not a finite
// number, else validate(p).
CheckedSet check_values(const Params& p) noexcept;

}  // namespace kzrv
