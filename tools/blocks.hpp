// The one loop of every command: read a block of rows, parse it, compute
// it, write it, and go on, so output starts at once and memory does not
// grow with the input.  A block is cut into ranges of rows; the threads of
// libkzrv's pool take one range after another and parse, compute and
// format it into a buffer of its own, and between ranges one of them at a
// time reads the next block or writes the buffers in order, so the bytes
// do not depend on the threads.  A few blocks are computed at once, and a
// few more wait to be written, so no thread waits for the last range of a
// block before it starts on the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/input.hpp"
#include "input/reader.hpp"
#include "options.hpp"
#include "output/rows.hpp"

namespace kzrv_cli {

// The cells of a row that come from its input: the carried fields before
// the results, the note after them.
class RowCells {
 public:
  RowCells(const Header& header, bool note) : carried_(header.carried.size()), note_(note) {}
  void carried(RowOut& out, const Block& block, std::size_t i) const;
  void note(RowOut& out, std::string_view text) const {
    if (note_) out.text(text);
  }

 private:
  std::size_t carried_;
  bool note_;
};

// What a command does with the rows of a block.  Blocks being computed
// have slots 0..slots-1, each with results of its own; a slot is used
// again once every range of its block is formatted.
class Work {
 public:
  static constexpr std::size_t slots = 3;
  virtual ~Work() = default;
  // Room for the results of a block of n rows in `slot` (before its ranges).
  virtual void prepare(std::size_t slot, const Block& block, std::size_t n) = 0;
  // The results of rows first..last-1 (a bad row's values are NaN), on one
  // thread; other ranges are computed at the same time.
  virtual void compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) = 0;
  // The output rows of good row i; called on several threads at once.
  virtual void write(std::size_t slot, const Block& block, std::size_t i, RowOut& out,
                     const RowCells& cells) const = 0;
};

struct Layout {
  RowFormat format;
  std::int32_t table = -1;  // enum kzrv_table: a bad row's cells under skip; -1: none
  std::vector<kzrv_field> fields;
};

// Runs `work` over the input; returns the exit status (0, or exit_skipped
// when bad rows were skipped).  With options.row only that row is
// computed (residual: the first by default).
int for_each_block(const Options& options, Input& input, const Layout& layout, Work& work);

struct ColumnTable;
// The same for a command that writes one of the library's tables: the
// input's other columns first, then the table's.
int for_each_block(const Options& options, const ColumnTable& table, Work& work);

}  // namespace kzrv_cli
