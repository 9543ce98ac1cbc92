// Shared by the libkzrv tests: bitwise comparison of doubles and lib_kZRV
// loaded as the legacy reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/host_library.hpp"
#include "kzrv.h"
#include "tests/support/bits.hpp"

namespace capi_test {

using kzrv::test::result_bits;

// kzrv::test::same_bits with both values in the message of a failure.
inline ::testing::AssertionResult same_bits(double expected, double actual) {
  if (kzrv::test::same_bits(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex
                                       << result_bits(expected) << "), got " << actual << " (0x"
                                       << result_bits(actual) << ")";
}

// The layout of a permutation of the standard positions, as libkzrv takes it.
inline void layout_of(const Permutation& perm, std::int32_t* layout) {
  for (int i = 0; i < 14; ++i) layout[i] = perm.to[i] + 1;
}

// The defaults with the refined method, tolerance tol and `threads` threads.
inline kzrv_options refined(double tol = 1e-12, std::int32_t threads = 0) {
  kzrv_options o;
  kzrv_default_options(&o);
  o.tol = tol;
  o.threads = threads;
  o.method = KZRV_METHOD_REFINED;
  return o;
}

}  // namespace capi_test
