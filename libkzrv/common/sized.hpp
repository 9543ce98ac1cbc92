// The one reader of the sized options structs of libkzrv and of the
// certified scan.  A struct starts with `int64_t size`, the sizeof of the
// struct the caller was compiled with; a caller built against an older
// header passes a prefix of today's struct.  Its fields that lie wholly
// within `size` are the caller's, the others keep their defaults: a field
// cut by `size` is never read (the bytes past an older struct's last field
// are its padding, not a value).  A size below that of the size field, or
// above today's struct, is one the library does not know.
//
// Every options struct follows one pattern (kzrv_options in
// libkzrv/options.cpp, kzrv_branch_options in branches.cpp,
// kzrv_certified_options in certified/capi.cpp): kzrv_default_X fills the
// defaults; one read_X takes the caller's struct through read_sized, with
// every field listed, and returns the words of the first value it refuses,
// each beginning with the field's name ("max_step must be in (0, 1]"), or
// nullptr; kzrv_X_problem returns those words, and the entry point refuses
// (KZRV_ERROR_ARGUMENT) exactly what read_X refuses.  A new field is one
// more member pointer in the list and one more rule with its words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kzrv::capi {

// The words of the problem every options struct can have.
inline constexpr const char* unknown_size = "options: unknown size";

// out = the defaults (already in it) overlaid with the fields of *given
// that lie within given->size, for the fields listed; NULL given keeps the
// defaults.  False for a size the library does not know (out is then the
// defaults).
template <class T, class... Field>
bool read_sized(const T* given, T& out, Field T::*... fields) noexcept {
  if (given == nullptr) return true;
  const std::int64_t size = given->size;
  if (size < static_cast<std::int64_t>(sizeof(std::int64_t)) ||
      size > static_cast<std::int64_t>(sizeof(T)))
    return false;
  // Offsets from the library's own struct: the caller's may be shorter.
  const auto base = reinterpret_cast<const unsigned char*>(&out);
  auto take = [&](auto T::*field) {
    const auto end = reinterpret_cast<const unsigned char*>(&(out.*field)) - base +
                     static_cast<std::ptrdiff_t>(sizeof(out.*field));
    if (end <= size) out.*field = given->*field;
  };
  (take(fields), ...);
  return true;
}

}  // namespace kzrv::capi
