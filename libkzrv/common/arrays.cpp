#include "libkzrv/common/arrays.hpp"

namespace kzrv::capi {

bool overlap(const Span* spans, int count) noexcept {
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
