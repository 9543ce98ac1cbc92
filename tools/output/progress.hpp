// Progress on standard error while a long run goes on: rows done, their
// rate and, when the input's size is known, the time left.  Only on a
// terminal, never into a pipe or a file.
#pragma once

#include <chrono>
#include <cstdint>

#include "options.hpp"

namespace kzrv_cli {

class ProgressLine {
 public:
  // total_bytes: the input's size, or -1.
  ProgressLine(const Options& options, std::int64_t total_bytes);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { finish(); }
  // After a block is written: `rows` written in all, and the input's bytes
  // up to the last of them.  Redraws at most a few times a second.
  void update(std::int64_t rows, std::int64_t bytes_done);
  // Clears the line.
  void finish();

 private:
  bool shown_ = false, drawn_ = false;
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace kzrv_cli
