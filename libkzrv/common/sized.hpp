// The one reader of the sized options structs of libkzrv and of the
// certified scan.  A struct starts with `int64_t size`, the sizeof of the
// struct the caller was compiled with; a caller built against an older
// header passes a prefix of today's struct.  Its fields that lie wholly
// within `size` are the caller's, the others keep their defaults: a field
// cut by `size` is never read (the bytes past an older struct's last field
// are its padding, not a value).  A size below that of the size field, or
// above today's struct, is one the library does not know.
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
