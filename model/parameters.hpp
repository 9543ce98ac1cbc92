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

// The quantities in their standard order (position = index + 1).
enum Quantity : int {
  q_msa,   // threshold s_A of party A
  q_mva,   // mean of v_A
  q_maa,   // mean of a_A
  q_mwa,   // mean of w_A
  q_svva,  // variance of v_A
  q_svaa,  // covariance of v_A and a_A
  q_svwa,  // covariance of v_A and w_A
  q_sawa,  // covariance of a_A and w_A
  q_swwa,  // variance of w_A
  q_mcb,   // threshold c_B of party B
  q_mvb,   // mean of v_B
  q_mwb,   // mean of w_B
  q_svvb,  // variance of v_B
  q_svwb,  // covariance of v_B and w_B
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

  // True when every position lies in 1..14 (duplicates are allowed).
  constexpr bool in_range() const noexcept {
    for (std::int32_t p : position)
      if (p < 1 || p > pset_size) return false;
    return true;
  }
};

// A parameter set resolved to named values.
struct Params {
  double msa, mva, maa, mwa;
  double svva, svaa, svwa, sawa, swwa;
  double mcb, mvb, mwb, svvb, svwb;
};

// Reads each quantity at its position; an out-of-range position gives NaN.
constexpr Params resolve(const double* pset, const Layout& layout) noexcept {
  auto at = [&](Quantity q) {
    const std::int32_t p = layout.position[q];
    return (p >= 1 && p <= pset_size) ? pset[p - 1]
                                      : std::numeric_limits<double>::quiet_NaN();
  };
  return Params{at(q_msa),  at(q_mva),  at(q_maa),  at(q_mwa),  at(q_svva),
                at(q_svaa), at(q_svwa), at(q_sawa), at(q_swwa), at(q_mcb),
                at(q_mvb),  at(q_mwb),  at(q_svvb), at(q_svwb)};
}

}  // namespace kzrv
