/*
 * Turns raw bytes, counts and errno values into message text, and writes notes to standard error.
 * The quoted excerpt is built on the escaping function, so both follow the same rules for
 * unprintable bytes.
 */
#include "text.hpp"

#include <fmt/core.h>

#include <unistd.h>

#include <cstring>

namespace kzrv_cli {

std::string escaped(std::string_view bytes, std::size_t limit) {
  std::string out;
  const std::size_t shown = bytes.size() <= limit ? bytes.size() : limit;
  for (std::size_t i = 0; i < shown; ++i) {
    // Without the unsigned cast, a byte from 0x80 up could be negative where char is signed, and
    // would not format as two hex digits.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\')
      out += "\\\\";
    else if (c >= 0x20 && c < 0x7f)
      out += static_cast<char>(c);
    else
      out += fmt::format("\\x{:02x}", c);
  }
  // The limit counts input bytes, not output characters: 50 bytes cut at 40 end in "... (50
  // bytes)".
  if (shown < bytes.size()) out += fmt::format("... ({} bytes)", bytes.size());
  return out;
}

std::string excerpt(std::string_view bytes) {
  std::string out(1, '\'');
  out += escaped(bytes, 40);
  out += '\'';
  return out;
}

std::string count_of(std::uint64_t n, std::string_view singular, std::string_view plural) {
  return fmt::format("{} {}", n, n == 1 ? singular : plural);
}

std::string system_message(int error) {
  // strerror_r in either of its forms would do; strerror is enough on the
  // one thread that reports.
  return std::strerror(error);
}

void note_to_stderr(std::string_view message) {
  std::size_t done = 0;
  while (done < message.size()) {
    const ssize_t put = ::write(STDERR_FILENO, message.data() + done, message.size() - done);
    // A failed write drops the rest silently; a partial one resumes at done.
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace kzrv_cli
