// Bit-for-bit comparison of results, one rule for the tests, the fuzz
// targets and the benchmarks.
//
// Two results are the same when their bit patterns are equal, with every
// NaN equal to every other NaN: the sign and payload of a NaN are not
// carried by IEEE 754 arithmetic from one compiled path to another, so they
// are no part of a result.  -0 and +0 differ.
//
// Memory that a routine must leave alone (inputs, guard cells around an
// output) is a different question and is compared byte for byte, NaN
// payloads included, by unchanged().
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kzrv::test {

// The bits of v, every NaN mapped to the one quiet NaN 0x7ff8000000000000.
inline std::uint64_t result_bits(double v) noexcept {
  return std::isnan(v) ? 0x7ff8000000000000u : std::bit_cast<std::uint64_t>(v);
}

inline bool same_bits(double x, double y) noexcept { return result_bits(x) == result_bits(y); }

// The object representation of after equals that of before.
template <class T>
inline bool unchanged(const T& before, const T& after) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&before, &after, sizeof before) == 0;
}

}  // namespace kzrv::test
