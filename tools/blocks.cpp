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
constexpr std::size_t first_block_rows = 64, last_block_rows = 4096;
// Rows a thread parses, computes and formats at a time: a few tenths of a
// millisecond of solving, so the last range of a block keeps the others
// waiting only briefly.
constexpr std::size_t rows_a_range = 32;

// A range of rows formatted: its bytes and where each output row ends; in
// cache lines of its own, as the threads fill neighbouring pieces at once.
struct alignas(64) Piece {
  std::string bytes;
  std::vector<std::uint32_t> ends;
};

void size_block(const Header& header, Block& b) {
  const std::size_t n = b.size();
  b.psets.resize(n_quantities * n);
  b.carried.resize(header.carried.size() * n);
  b.errors.resize(n);
}

void parse_rows(const Header& header, Block& b, std::size_t first, std::size_t last) {
  const std::size_t k = header.carried.size();
  for (std::size_t i = first; i < last; ++i)
    parse_row(header, b.text, b.records[i], &b.psets[n_quantities * i], b.carried.data() + k * i, b.errors[i]);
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

  RecordScanner& scanner = input.scanner();
  Block block, next;
  std::vector<Piece> pieces;
  std::size_t max_rows = first_block_rows;
  std::int64_t rows = 0, skipped = 0;
  std::string first_skipped;
  bool found = false;
  read_block(scanner, header, block, 1, max_rows, true);
  while (!found && (block.size() > 0 || block.failure)) {
    max_rows = std::min(2 * max_rows, last_block_rows);
    size_block(header, block);
    std::size_t n = block.size();
    bool parsed = false, skip_block = false;
    if (one_row) {
      // Only row `wanted`: found by its number, then parsed alone.
      const std::int64_t i = wanted - block.first_row;
      if (i < 0 || i >= static_cast<std::int64_t>(n)) {
        rows += static_cast<std::int64_t>(n);
        skip_block = true;
        n = 0;
      } else {
        found = true;
        block.records[0] = block.records[static_cast<std::size_t>(i)];
        block.records.resize(1);
        block.first_row = wanted;
        n = 1;
        rows = wanted - 1;
        parse_rows(header, block, 0, 1);
        parsed = true;
        if (!block.errors[0].empty()) throw Failure{fmt::format("{}, {}", input.name(), block.errors[0])};
      }
    }
    // Item 0 reads the next block (what the input has ready); each other
    // item is a range of this block, parsed, computed and formatted by one
    // thread; with --on-error stop a range is formatted up to its first bad row.
    const bool more = !block.end && !found;
    const std::int64_t next_row = block.first_row + static_cast<std::int64_t>(block.size());
    next.records.clear();
    next.failure.reset();
    next.end = false;
    work.prepare(block, n);
    const std::size_t ranges = (n + rows_a_range - 1) / rows_a_range;
    if (pieces.size() < ranges) pieces.resize(ranges);
    parallel_ranges(static_cast<std::int64_t>(ranges + 1), threads, 1, [&](std::int64_t first, std::int64_t last) {
      for (auto item = static_cast<std::size_t>(first); item < static_cast<std::size_t>(last); ++item) {
        if (item == 0) {
          if (more) read_block(scanner, header, next, next_row, max_rows, false);
          continue;
        }
        const std::size_t r = item - 1;
        const std::size_t begin = r * rows_a_range, end = std::min(n, begin + rows_a_range);
        if (!parsed) parse_rows(header, block, begin, end);
        work.compute(block, begin, end);
        Piece& piece = pieces[r];
        piece.bytes.clear();
        piece.ends.clear();
        RowOut out(layout.format, piece.bytes, piece.ends);
        for (std::size_t i = begin; i < end; ++i) {
          if (block.errors[i].empty()) {
            work.write(block, i, out, cells);
            continue;
          }
          if (!options.skip_bad_rows) break;
          cells.carried(out, block, i);
          write_no_fields(out, layout.fields, block.row_number(i));
          cells.note(out, block.errors[i]);
          out.end_row();
        }
      }
    });
    if (!skip_block) {
      // --on-error stop: the rows before the first bad one are written, then the run ends.
      std::size_t upto = n;
      if (!options.skip_bad_rows)
        for (std::size_t i = 0; i < n; ++i)
          if (!block.errors[i].empty()) {
            upto = i;
            break;
          }
      for (std::size_t r = 0; r < ranges && r * rows_a_range <= upto; ++r) {
        if (!header_written && !pieces[r].ends.empty()) {
          // The header goes out with the first rows, in one write.
          header_written = true;
          std::string head = layout.format.header();
          const auto shift = static_cast<std::uint32_t>(head.size());
          head += pieces[r].bytes;
          for (std::uint32_t& end : pieces[r].ends) end += shift;
          sink.write(head, pieces[r].ends);
          continue;
        }
        sink.write(pieces[r].bytes, pieces[r].ends);
      }
      for (std::size_t i = 0; i < upto; ++i)
        if (!block.errors[i].empty() && skipped++ == 0) first_skipped = block.errors[i];
      if (!one_row) rows += static_cast<std::int64_t>(upto);
      progress.update(rows, scanner.bytes_read());
      if (upto < n) {
        write_header();
        throw Failure{fmt::format("{}, {} ({})", input.name(), block.errors[upto], sink.partial_note())};
      }
    }
    if (block.failure && !found) {
      write_header();
      throw Failure{fmt::format("{} ({})", block.failure->message, sink.partial_note()), block.failure->status};
    }
    if (!more) break;
    std::swap(block, next);
    // Nothing was ready: wait for the input here, the output written.
    if (block.size() == 0 && !block.failure && !block.end)
      read_block(scanner, header, block, next_row, max_rows, true);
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
