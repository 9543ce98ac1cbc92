/*
 * Chooses where a run's bytes come from, with the built-in example ahead of a file argument, and
 * reads the header during construction, so a bad header means no Input exists.
 */
#include "input/input.hpp"

#include <unistd.h>

#include "example_batch.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

Source open_source(const Options& o) {
  if (o.example) return Source::memory(example_batch, example_batch_name);
  if (!o.file_given) {
    if (::isatty(STDIN_FILENO) == 1)
      throw Failure{"no input: give a FILE, '-' for standard input, or --example (see 'kzrv help')", exit_usage};
    return Source::standard_input();
  }
  if (o.file == "-") return Source::standard_input();
  return Source::file(o.file);
}

}  // namespace

// The Stream is on the heap so that the scanner's reference to its source survives a move of the
// Input.
Input::Input(const Options& options, const std::vector<std::string>& reserved)
    : stream_(std::make_unique<Stream>(open_source(options))),
      header_(read_header(stream_->scanner, reserved, options.format == Format::json)) {}

std::vector<std::string> Input::carried_names() const {
  std::vector<std::string> names;
  for (std::size_t c : header_.carried) names.push_back(header_.names[c]);
  return names;
}

}  // namespace kzrv_cli
