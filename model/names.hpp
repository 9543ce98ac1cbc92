// The words the library uses for its quantities, validation codes and
// solve outcomes: one wording, which every host reads from here.
#pragma once

#include <cstdint>

namespace kzrv {

// What the solve of one set found.
enum class Status : std::int32_t {
  invalid = 0,  // the set failed validation; its code says why
  root = 1,     // the ends bracket a sign change and x* is a root
  end = 2,      // no sign change on the interval: x* is the end with the smaller |r|
  jump = 3,     // the bracket closed on a discontinuity of r, not on a root
  flat = 4,     // refined method: a root where dR/dx is 0 or NaN (no sensitivities)
};

// "msa", "mva", ..., "svwb" for the quantities 0..13 in their standard
// order; nullptr for any other index.
const char* quantity_name(std::int32_t q) noexcept;

// The meaning of a validation code ("admissible", ...); "unknown code"
// for a value that is not one.
const char* code_meaning(std::int32_t code) noexcept;

// "invalid", "root", "end", "jump", "flat"; "unknown" for any other value.
const char* status_name(std::int32_t status) noexcept;

}  // namespace kzrv
