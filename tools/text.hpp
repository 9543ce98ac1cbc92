// Messages of kzrv: failures that end a run, and input bytes made safe to
// show on a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kzrv_cli {

// Exit statuses.
inline constexpr int exit_failure = 1;  // an input, output or data error ended the run
inline constexpr int exit_usage = 2;    // the command line is wrong
inline constexpr int exit_skipped = 3;  // done, but rows were skipped (--on-error skip)

// A failure that ends the run: main prints "kzrv: " + message and exits
// with status.
struct Failure {
  std::string message;
  int status = exit_failure;
};

// Bytes as they may be shown: printable ASCII as is, every other byte as
// \xHH (backslash as \\), cut after `limit` bytes with the full length
// named.  No control sequence, NUL or overlong field reaches a terminal.
std::string escaped(std::string_view bytes, std::size_t limit = 200);

// escaped() in single quotes, cut to a short excerpt: the form in which a
// field of the input appears in a message.
std::string excerpt(std::string_view bytes);

// "1 row" / "2 rows".
std::string count_of(std::uint64_t n, std::string_view singular, std::string_view plural);

// The message of an errno value.
std::string system_message(int error);

// A message on standard error that is no failure (a warning, a summary,
// progress).  Standard error may be full or closed: the exit status still tells.
void note_to_stderr(std::string_view message);

}  // namespace kzrv_cli
