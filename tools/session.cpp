/*
 * Holds the steps the subcommands share around their computation. Input stacks a source, a CSV
 * reader and a table, whose rows read_block hands out; write_key starts an output row, and BadRows
 * either ends the run or keeps a tally for the exit status. Failure messages gain the sink's note
 * on what was already written.
 */
#include "session.hpp"

#include <unistd.h>

#include <fmt/core.h>

#include "example_batch.hpp"
#include "text.hpp"

namespace kzrv_cli {

Input::Input(const Options& options, const std::vector<std::string_view>& reserved) {
  if (options.example) {
    if (options.file_given) throw Failure{"give a FILE or --example, not both", exit_usage};
    source_ = std::make_unique<Source>(Source::memory(example_batch, example_batch_name));
  } else if (!options.file_given) {
    // Without a FILE, waiting on a terminal would look like a hang; an explicit '-' skips this
    // test.
    if (::isatty(STDIN_FILENO) == 1)
      throw Failure{"no input: give a FILE, '-' for standard input, or --example (see 'kzrv help')",
                    exit_usage};
    source_ = std::make_unique<Source>(Source::standard_input());
  } else if (options.file == "-") {
    source_ = std::make_unique<Source>(Source::standard_input());
  } else {
    source_ = std::make_unique<Source>(Source::file(options.file));
  }
  reader_ = std::make_unique<CsvReader>(*source_);
  table_ = std::make_unique<Table>(*reader_, reserved, options.format == Format::json);
}

std::vector<std::string> Input::carried_names() const {
  std::vector<std::string> names;
  for (std::size_t c : header().carried) names.push_back(header().names[c]);
  return names;
}

// write_key must emit its cells in this same order.
std::vector<std::string> output_columns(const Input& input, const std::vector<std::string_view>& own) {
  std::vector<std::string> columns{"row"};
  for (std::string& name : input.carried_names()) columns.push_back(std::move(name));
  for (std::string_view name : own) columns.emplace_back(name);
  return columns;
}

void BadRows::handle(const Row& row) {
  if (!skip_) {
    // Flushed first so that the note counts the rows still buffered.
    sink_.flush();
    throw Failure{fmt::format("{}, {} ({})", name_, row.error, sink_.partial_note())};
  }
  // Only the first error is kept, for the summary in finish.
  if (count_++ == 0) first_ = row.error;
}

int BadRows::finish(std::int64_t rows) {
  if (count_ == 0) return 0;
  note_to_stderr(fmt::format("kzrv: {} of {} skipped; the first: {}, {}\n", count_, count_of(static_cast<std::uint64_t>(rows), "row", "rows"), name_, first_));
  return exit_skipped;
}

std::size_t read_block(Input& input, Sink& sink, std::vector<Row>& block, std::size_t limit, bool stop_at_bad) {
  try {
    return input.table().read_block(block, limit, stop_at_bad);
  } catch (Failure& f) {
    // Caught by reference, so the bare throw passes on the extended message.
    f.message += " (" + sink.partial_note() + ")";
    throw;
  }
}

const std::vector<std::string_view>& sensitivity_names() {
  // Must stay static and come before views, which points into these strings. All dx_d names come
  // first, then dpr_d, then dpa_d.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const char* prefix : {"dx_d", "dpr_d", "dpa_d"})
      for (const std::string& q : quantity_names()) out.push_back(prefix + q);
    return out;
  }();
  static const std::vector<std::string_view> views(names.begin(), names.end());
  return views;
}

void write_key(RowWriter& out, const Row& row) {
  out.integer(row.number);
  for (const std::string& field : row.carried) out.text(field);
}

void note_to_stderr(std::string_view message) {
  // Standard error may be full or closed: the exit status still tells.
  std::size_t done = 0;
  while (done < message.size()) {
    const ssize_t put = ::write(STDERR_FILENO, message.data() + done, message.size() - done);
    // Gives up silently, dropping the rest of the message.
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace kzrv_cli
