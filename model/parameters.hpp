// The parameter set of the two-party model and its layout.
//
// A parameter set is 14 doubles.  Which position holds which quantity is
// given by a layout: for each quantity, its 1-based position.  The core
// resolves a set once per call into named values; a position outside 1..14
// resolves to a quiet NaN, so no lookup ever reads outside the 14 values.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace kzrv {

// The quantities in their standard order (position = index + 1), from
// model/tables/quantities.inc: q_msa, q_mva, ..., q_svwb.
enum Quantity : int {
#define KZRV_QUANTITY(name, NAME, description) q_##name,
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
  quantity_count
};

inline constexpr int pset_size = 14;

// For each quantity, its 1-based position in a parameter set.
struct Layout {
  std::array<std::int32_t, quantity_count> position;

  static constexpr Layout standard() noexcept {
    Layout l{};
    for (int q = 0; q < quantity_count; ++q) l.position[q] = q + 1;
    return l;
  }

  // True when every position lies in 1..14 (duplicates are allowed: the
  // legacy registry may point two quantities at one value).
  constexpr bool in_range() const noexcept {
    for (std::int32_t p : position)
      if (p < 1 || p > pset_size) return false;
    return true;
  }

  // True when the positions are 1..14 in some order: each quantity has a
  // value of its own.
  constexpr bool is_permutation() const noexcept {
    if (!in_range()) return false;
    unsigned seen = 0;
    for (std::int32_t p : position) seen |= 1u << (p - 1);
    return seen == (1u << pset_size) - 1;
  }
};

// A parameter set resolved to named values (p.msa, ..., p.svwb).
struct Params {
#define KZRV_QUANTITY(name, NAME, description) double name;
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
};

// The resolved set's values in the standard order.
constexpr std::array<double, quantity_count> values_of(const Params& p) noexcept {
  return {
#define KZRV_QUANTITY(name, NAME, description) p.name,
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
  };
}

// Reads each quantity at its position; an out-of-range position gives NaN.
constexpr Params resolve(const double* pset, const Layout& layout) noexcept {
  auto at = [&](Quantity q) {
    const std::int32_t p = layout.position[q];
    return (p >= 1 && p <= pset_size) ? pset[p - 1]
                                      : std::numeric_limits<double>::quiet_NaN();
  };
  return Params{
#define KZRV_QUANTITY(name, NAME, description) at(q_##name),
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
  };
}

}  // namespace kzrv
