// Decoding of a fuzzer's bytes into the arguments of the library's routines,
// and the checks every target shares.
//
// A double is drawn by a selector byte: below 64 it picks one of the values
// that sit on an edge of some routine (NaN of both signs, the infinities,
// signed zeros, denormals, the largest doubles, the switch points of the
// normal kernels); below 160 the next eight bytes are taken as the bit
// pattern of a double, so every NaN payload and every exponent is reachable;
// otherwise four bytes give a value of moderate size, (u / 2^31 - 1)
// 10^e with e from -6 to 5, where most of the arithmetic of the kernels
// happens.  Integers come from four bytes, with their own edge values.  An
// exhausted input reads as zeros.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tests/support/bits.hpp"
#include "tests/support/special_values.hpp"

namespace fuzz {

using kzrv::test::inf;
using kzrv::test::nan;
using kzrv::test::same_bits;
using kzrv::test::unchanged;

inline constexpr const double (&edge_values)[64] = kzrv::test::special_values;
inline constexpr const std::int32_t (&edge_ints)[16] = kzrv::test::special_ints;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v | static_cast<std::uint32_t>(byte()) << (8 * i);
    return v;
  }

  std::uint64_t u64() {
    const std::uint64_t lo = u32();
    return lo | static_cast<std::uint64_t>(u32()) << 32;
  }

  double real() {
    const std::uint8_t s = byte();
    if (s < 64) return edge_values[s];
    if (s < 160) {
      const std::uint64_t bits = u64();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    const double u = static_cast<double>(u32()) / 2147483648.0 - 1.0;
    return u * std::pow(10.0, static_cast<double>((s - 160) % 12) - 6.0);
  }

  // A value in [lo, hi] (both finite), mostly spread over the range, with
  // the ends and the middle often.
  double between(double lo, double hi) {
    const std::uint8_t s = byte();
    if (s < 16) return lo;
    if (s < 32) return hi;
    if (s < 40) return 0.5 * (lo + hi);
    return lo + (hi - lo) * (static_cast<double>(u32()) / 4294967295.0);
  }

  // An integer in [lo, hi], or (when edges is set, one time in eight) an
  // edge value of any size.
  std::int32_t integer(std::int32_t lo, std::int32_t hi, bool edges = true) {
    const std::uint8_t s = byte();
    if (edges && s < 32) return edge_ints[s % 16];
    const std::int64_t span = static_cast<std::int64_t>(hi) - lo + 1;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(u32() % span));
  }

  bool empty() const { return p_ >= end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// A parameter of a set at 0-based position (standard layout): a plain value
// of the model's size, a covariance that keeps the set valid more often
// than not, or any double.
inline double model_parameter(Input& in, int position) {
  const std::uint8_t s = in.byte();
  if (s < 40) return in.real();
  const bool variance = position == 4 || position == 8 || position == 12;
  if (variance) return in.between(0.0, 3.0);
  if (position >= 5 && position <= 13) return in.between(-0.6, 0.6);
  return in.between(-3.0, 3.0);
}

// A probability, NaN, or within err of [0, 1].
inline bool in_unit(double v, double err) {
  return std::isnan(v) || (v >= -err && v <= 1.0 + err);
}

// What a target prints about the failing call besides the property.
inline void (*describe_failure)() = nullptr;

// A failed property: print it and abort, which libFuzzer reports as a crash
// and saves the input.
[[noreturn]] inline void fail(const char* what, double a = 0, double b = 0, double c = 0,
                              double d = 0) {
  std::fprintf(stderr, "property violated: %s  [%.17g %.17g %.17g %.17g]\n", what, a, b, c, d);
  if (describe_failure != nullptr) describe_failure();
  std::abort();
}

#define FUZZ_CHECK(cond, ...)                    \
  do {                                           \
    if (!(cond)) ::fuzz::fail(#cond, __VA_ARGS__); \
  } while (0)

}  // namespace fuzz
