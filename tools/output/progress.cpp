#include "output/progress.hpp"

#include <unistd.h>

#include <fmt/core.h>

#include <string>

#include "text.hpp"

namespace kzrv_cli {

namespace {

std::string duration(double seconds) {
  // Rounds to the nearest second: 59.6 gives 1:00 and 3725.2 gives 1:02:05.
  const auto s = static_cast<std::int64_t>(seconds + 0.5);
  if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace

ProgressLine::ProgressLine(const Options& options, std::int64_t total_bytes)
    : total_(total_bytes), start_(std::chrono::steady_clock::now()), last_(start_) {
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  // By default not when the output goes to the same terminal, where the
  // line would land among the rows.
  const bool output_on_terminal = options.output.empty() && ::isatty(STDOUT_FILENO) == 1;
  // Even Progress::on shows nothing when standard error is not a terminal.
  shown_ = options.progress == Progress::on ? terminal
           : options.progress == Progress::off ? false
                                               : terminal && !output_on_terminal;
}

void ProgressLine::update(std::int64_t rows, std::int64_t bytes_done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = fmt::format("\rkzrv: {} rows, {:.0f} rows/s, {}", rows, static_cast<double>(rows) / elapsed, duration(elapsed));
  // The time left at the mean rate so far, which a steady run keeps steady.
  if (total_ > 0 && bytes_done > 0 && bytes_done <= total_)
    line += fmt::format(", {:.0f}%, about {} left", 100.0 * static_cast<double>(bytes_done) / static_cast<double>(total_),
                        duration(elapsed * static_cast<double>(total_ - bytes_done) / static_cast<double>(bytes_done)));
  line += "\x1b[K";
  note_to_stderr(line);
  drawn_ = true;
}

void ProgressLine::finish() {
  if (drawn_) note_to_stderr("\r\x1b[K");
  drawn_ = false;
}

}  // namespace kzrv_cli
