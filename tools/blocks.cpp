#include "blocks.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "output/columns.hpp"
#include "output/progress.hpp"
#include "output/sink.hpp"
#include "parallel.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

// Blocks start small, so the first rows come out at once, and grow.
constexpr std::size_t first_block_rows = 64, last_block_rows = 8192;
// Rows a thread parses or formats at a time.
constexpr std::int64_t rows_a_range = 256;

// A range of rows formatted: its bytes and where each output row ends.
struct Piece {
  std::string bytes;
  std::vector<std::uint32_t> ends;
};

void parse_block(const Header& header, Block& b, std::int32_t threads) {
  const std::size_t n = b.size(), k = header.carried.size();
  b.psets.resize(n_quantities * n);
  b.carried.resize(k * n);
  b.errors.resize(n);
  parallel_ranges(static_cast<std::int64_t>(n), threads, rows_a_range, [&](std::int64_t first, std::int64_t last) {
    for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
      parse_row(header, b.text, b.records[i], &b.psets[n_quantities * i], b.carried.data() + k * i, b.errors[i]);
  });
}

// Row i moved to the front, the block made that one row.
void keep_only(Block& b, std::size_t i, std::size_t k) {
  b.first_row = b.row_number(i);
  b.records[0] = b.records[i];
  std::copy_n(&b.psets[n_quantities * i], n_quantities, b.psets.begin());
  std::copy_n(b.carried.begin() + static_cast<std::ptrdiff_t>(k * i), k, b.carried.begin());
  b.errors[0] = b.errors[i];
  b.records.resize(1);
}

}  // namespace

void RowCells::carried(RowOut& out, const Block& block, std::size_t i) const {
  std::string scratch;
  for (std::size_t k = 0; k < carried_; ++k) out.text(field_value(block.text, block.carried[carried_ * i + k], scratch));
}

int for_each_block(const Options& options, Input& input, const Layout& layout, Work& work) {
  const Header& header = input.header();
  const std::int32_t threads = options.library.threads;
  const bool one_row = options.row > 0 || options.command == Command::residual;
  const std::int64_t wanted = options.row > 0 ? options.row : 1;
  const bool note = options.skip_bad_rows && layout.table >= 0;
  const RowCells cells(header, note);

  Sink sink(options.output);
  ProgressLine progress(options, input.scanner().size());
  bool header_written = false;
  const auto write_header = [&] {
    if (header_written) return;
    header_written = true;
    const std::string h = layout.format.header();
    if (!h.empty()) sink.write(h, {});
  };

  Reader reader(input.scanner(), header);
  Block block;
  std::vector<Piece> pieces;
  std::size_t max_rows = first_block_rows;
  std::int64_t rows = 0, skipped = 0;
  std::string first_skipped;
  bool found = false;
  while (!found && reader.take(block, max_rows)) {
    max_rows = std::min(2 * max_rows, last_block_rows);
    parse_block(header, block, threads);
    std::size_t n = block.size();
    if (one_row) {
      const std::int64_t i = wanted - block.first_row;
      if (i >= 0 && i < static_cast<std::int64_t>(n)) {
        found = true;
        keep_only(block, static_cast<std::size_t>(i), header.carried.size());
        if (!block.errors[0].empty()) throw Failure{fmt::format("{}, {}", input.name(), block.errors[0])};
        n = 1;
        rows = wanted - 1;
      } else {
        rows += static_cast<std::int64_t>(n);
        n = 0;
      }
    }
    // --on-error stop: the rows before the first bad one are written, then the run ends.
    std::size_t upto = n;
    if (!options.skip_bad_rows)
      for (std::size_t i = 0; i < n; ++i)
        if (!block.errors[i].empty()) {
          upto = i;
          break;
        }
    if (upto > 0) work.compute(block, upto);
    const std::size_t ranges = (upto + rows_a_range - 1) / rows_a_range;
    if (pieces.size() < ranges) pieces.resize(ranges);
    parallel_ranges(static_cast<std::int64_t>(ranges), threads, 1, [&](std::int64_t first, std::int64_t last) {
      for (auto r = static_cast<std::size_t>(first); r < static_cast<std::size_t>(last); ++r) {
        Piece& piece = pieces[r];
        piece.bytes.clear();
        piece.ends.clear();
        RowOut out(layout.format, piece.bytes, piece.ends);
        const std::size_t end = std::min(upto, (r + 1) * rows_a_range);
        for (std::size_t i = r * rows_a_range; i < end; ++i) {
          if (block.errors[i].empty()) {
            work.write(block, i, out, cells);
          } else {
            cells.carried(out, block, i);
            write_no_fields(out, layout.fields, block.row_number(i));
            cells.note(out, block.errors[i]);
            out.end_row();
          }
        }
      }
    });
    if (upto > 0) write_header();
    for (std::size_t r = 0; r < ranges; ++r) sink.write(pieces[r].bytes, pieces[r].ends);
    for (std::size_t i = 0; i < upto; ++i)
      if (!block.errors[i].empty() && skipped++ == 0) first_skipped = block.errors[i];
    if (!one_row) rows += static_cast<std::int64_t>(upto);
    progress.update(rows, reader.bytes_read());
    if (upto < n) {
      write_header();
      throw Failure{fmt::format("{}, {} ({})", input.name(), block.errors[upto], sink.partial_note())};
    }
    if (block.failure && !found) {
      write_header();
      throw Failure{fmt::format("{} ({})", block.failure->message, sink.partial_note()), block.failure->status};
    }
  }
  if (one_row && !found)
    throw Failure{fmt::format("--row {}: the input has {}", wanted,
                              count_of(static_cast<std::uint64_t>(rows), "parameter set", "parameter sets"))};
  write_header();
  progress.finish();
  sink.commit();
  if (skipped == 0) return 0;
  note_to_stderr(fmt::format("kzrv: {} of {} skipped; the first: {}, {}\n", skipped,
                             count_of(static_cast<std::uint64_t>(rows), "row", "rows"), input.name(), first_skipped));
  return exit_skipped;
}

}  // namespace kzrv_cli
