// The arrays of a call as byte ranges, and the rule that outputs share no
// byte with each other or with the inputs (every entry point of libkzrv
// and of the certified component checks it).
#pragma once

#include <cstdint>

namespace kzrv::capi {

// One array of a call, as bytes.
struct Span {
  const void* p;
  std::int64_t bytes;
};

// True when two of the arrays share a byte (empty or null ones share none).
inline bool overlap(const Span* spans, int count) noexcept {
  // Addresses compared as integers: the arrays of a call need not belong
  // to one object, where pointer comparison would have no meaning.
  for (int i = 0; i < count; ++i) {
    if (spans[i].p == nullptr || spans[i].bytes <= 0) continue;
    const auto a = reinterpret_cast<std::uintptr_t>(spans[i].p);
    for (int j = i + 1; j < count; ++j) {
      if (spans[j].p == nullptr || spans[j].bytes <= 0) continue;
      const auto b = reinterpret_cast<std::uintptr_t>(spans[j].p);
      if (a < b + static_cast<std::uintptr_t>(spans[j].bytes) &&
          b < a + static_cast<std::uintptr_t>(spans[i].bytes))
        return true;
    }
  }
  return false;
}

}  // namespace kzrv::capi
