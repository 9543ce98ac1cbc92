// What every subcommand does around its own computation: opening the
// input, reading the header, and accounting for bad rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "csv_input.hpp"
#include "output.hpp"

namespace kzrv_cli {

// The input of a run: FILE, standard input or the built-in example, with
// its header read.
class Input {
 public:
  // reserved: the output's own column names, which an input column may not take.
  Input(const Options& options, const std::vector<std::string_view>& reserved);
  Table& table() { return *table_; }
  const Header& header() const { return table_->header(); }
  const std::string& name() const { return source_->name(); }
  // The carried columns' names, for the output header.
  std::vector<std::string> carried_names() const;

 private:
  std::unique_ptr<Source> source_;
  std::unique_ptr<CsvReader> reader_;
  std::unique_ptr<Table> table_;
};

// The output columns: "row", the carried ones, then those of the command.
std::vector<std::string> output_columns(const Input& input, const std::vector<std::string_view>& own);

// Bad rows: --on-error stop ends the run at the first one; skip counts
// them and reports them when the run is done.
class BadRows {
 public:
  BadRows(const Options& options, const Input& input, Sink& sink)
      : skip_(options.skip_bad_rows), name_(input.name()), sink_(sink) {}
  // Called for a bad row once every row before it is in the sink: stops
  // the run (Failure) or counts it.
  void handle(const Row& row);
  // After the run: the exit status, and a summary on standard error.
  int finish(std::int64_t rows);

 private:
  bool skip_;
  std::string name_;
  Sink& sink_;
  std::int64_t count_ = 0;
  std::string first_;
};

// Table::read_block, with a read failure's message saying what the
// output holds by then.
std::size_t read_block(Input& input, Sink& sink, std::vector<Row>& block, std::size_t limit, bool stop_at_bad);

// d x*, d pr*, d pa* by each quantity: the sensitivities' column names
// dx_d<q>, dpr_d<q>, dpa_d<q> in the order of kzrv_solve's output.
inline constexpr int n_sensitivities = 3 * n_quantities;
const std::vector<std::string_view>& sensitivity_names();

// Writes "row" and the carried fields of a row.
void write_key(RowWriter& out, const Row& row);

// A message on standard error that is no failure (a warning, a summary).
void note_to_stderr(std::string_view message);

// The block sizes: small at first, so output follows at once, then larger.
class BlockSize {
 public:
  std::size_t next() {
    const std::size_t n = size_;
    if (size_ < 4096) size_ *= 2;
    return n;
  }

 private:
  std::size_t size_ = 64;
};

}  // namespace kzrv_cli
