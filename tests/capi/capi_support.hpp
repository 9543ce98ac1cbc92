// Shared by the libkzrv tests: bitwise comparison of doubles and lib_kZRV
// loaded as the legacy reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/host_library.hpp"
#include "kzrv.h"

namespace capi_test {

inline std::uint64_t bits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// Equal bit for bit: NaN equals NaN of the same payload, -0 differs from +0.
inline ::testing::AssertionResult same_bits(double expected, double actual) {
  if (bits(expected) == bits(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex
                                       << bits(expected) << "), got " << actual << " (0x"
                                       << bits(actual) << ")";
}

// The layout of a permutation of the standard positions, as libkzrv takes it.
inline void layout_of(const Permutation& perm, std::int32_t* layout) {
  for (int i = 0; i < 14; ++i) layout[i] = perm.to[i] + 1;
}

}  // namespace capi_test
