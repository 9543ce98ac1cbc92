// The rules every entry point of libkzrv and of the certified scan applies
// to the arrays a caller hands it: each must be addressable, and no output
// may share a byte with another array of the call (an output written over
// an input, or two outputs over each other, would give rows that are
// neither's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "model/parameters.hpp"

namespace kzrv::capi {

// One array of a call, as bytes.
struct Span {
  const void* p;
  std::int64_t bytes;
};

// A call's layout (14 positions; NULL, the standard one, is none).
inline Span layout_span(const std::int32_t* layout) noexcept {
  return {layout, layout == nullptr ? 0 : quantity_count * static_cast<std::int64_t>(sizeof(std::int32_t))};
}

// True when two of the arrays share a byte (empty or null ones share none).
bool overlap(const Span* spans, int count) noexcept;

template <std::size_t N>
bool overlap(const Span (&spans)[N]) noexcept {
  return overlap(spans, static_cast<int>(N));
}

// The largest count of items of `bytes` bytes each that an array can hold.
inline std::int64_t max_items(std::int64_t bytes) noexcept {
  return std::numeric_limits<std::ptrdiff_t>::max() / bytes;
}

}  // namespace kzrv::capi
