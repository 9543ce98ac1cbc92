#include "blocks.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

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

// A block in flight: read, its ranges handed out, computed and formatted
// (in any order), and written (in order).
struct Flight {
  Block block;
  std::size_t n = 0, ranges = 0;
  bool parsed = false;  // the one row of --row, parsed when read
  std::vector<Piece> pieces;
  std::vector<std::uint8_t> done;  // per range, under the lock
  std::size_t claimed = 0;         // ranges handed out, under the lock
  std::size_t written = 0;         // ranges written, by the writer alone
  std::int64_t end_bytes = 0;      // the input's bytes up to the block's last row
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

// The blocks flow through a ring of `slots` flights: one thread, the
// writer, reads blocks into free flights, writes the ranges of the oldest
// in order as they are done and retires it; every thread, the writer
// among them when it has nothing else to do, takes ranges of the flights
// in order.  No thread waits for a block to be done before it takes a range
// of the next, and the writer never waits for a range no one has taken:
// it takes it itself, so the run ends on any number of threads.
int for_each_block(const Options& options, Input& input, const Layout& layout, Work& work) {
  const Header& header = input.header();
  const std::int32_t threads = options.library.threads;
  const bool one_row = options.row > 0 || options.command == Command::residual;
  const std::int64_t wanted = options.row > 0 ? options.row : 1;
  const RowCells cells(header, options.skip_bad_rows && layout.table >= 0);

  Sink sink(options.output, &input.source());
  ProgressLine progress(options, input.scanner().size());
  RecordScanner& scanner = input.scanner();

  Flight flights[Work::slots];
  std::mutex lock;
  std::condition_variable published, range_done;  // for the computing threads, for the writer
  std::size_t head = 0, count = 0;  // flights head, head + 1, ... (mod slots) are in flight
  bool closed = false;              // no more ranges: the threads leave

  // A range of a flight in flight, or false (under the lock).
  const auto claim = [&](std::size_t& slot, std::size_t& range) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t s = (head + k) % Work::slots;
      if (flights[s].claimed < flights[s].ranges) {
        slot = s;
        range = flights[s].claimed++;
        return true;
      }
    }
    return false;
  };
  // Parses, computes and formats a range (without the lock).
  const auto process = [&](std::size_t slot, std::size_t r) {
    Flight& f = flights[slot];
    Block& block = f.block;
    const std::size_t begin = r * rows_a_range, end = std::min(f.n, begin + rows_a_range);
    if (!f.parsed) parse_rows(header, block, begin, end);
    work.compute(slot, block, begin, end);
    Piece& piece = f.pieces[r];
    piece.bytes.clear();
    piece.ends.clear();
    RowOut out(layout.format, piece.bytes, piece.ends);
    for (std::size_t i = begin; i < end; ++i) {
      if (block.errors[i].empty()) {
        work.write(slot, block, i, out, cells);
        continue;
      }
      if (!options.skip_bad_rows) break;  // --on-error stop: the rows before it
      cells.carried(out, block, i);
      write_no_fields(out, layout.fields, block.row_number(i));
      cells.note(out, block.errors[i]);
      out.end_row();
    }
  };

  std::int64_t rows = 0, skipped = 0;
  std::string first_skipped;
  bool header_written = false;
  // Writes a done range of the oldest flight; a bad row under --on-error
  // stop ends the run once the rows before it are out.
  const auto write_range = [&](Flight& f, std::size_t r) {
    Piece& piece = f.pieces[r];
    if (!header_written && !piece.ends.empty()) {
      // The header goes out with the first rows, in one write.
      header_written = true;
      std::string head_bytes = layout.format.header();
      const auto shift = static_cast<std::uint32_t>(head_bytes.size());
      head_bytes += piece.bytes;
      for (std::uint32_t& end : piece.ends) end += shift;
      sink.write(head_bytes, piece.ends);
    } else {
      sink.write(piece.bytes, piece.ends);
    }
    const std::size_t begin = r * rows_a_range, end = std::min(f.n, begin + rows_a_range);
    for (std::size_t i = begin; i < end; ++i) {
      if (f.block.errors[i].empty()) continue;
      if (!options.skip_bad_rows) {
        if (!header_written) {
          header_written = true;
          const std::string h = layout.format.header();
          if (!h.empty()) sink.write(h, {});
        }
        throw Failure{fmt::format("{}, {} ({})", input.name(), f.block.errors[i], sink.partial_note())};
      }
      if (skipped++ == 0) first_skipped = f.block.errors[i];
    }
    if (!one_row) rows += static_cast<std::int64_t>(end - begin);
  };

  std::size_t max_rows = first_block_rows;
  std::int64_t next_row = 1;
  bool input_done = false, found = false;
  // Reads a block into a free flight and puts it in flight (without the
  // lock: only the writer touches a free flight).  wait: for at least one
  // record.  False when nothing was ready.
  const auto read_into = [&](Flight& f, std::size_t slot, bool wait) {
    Block& block = f.block;
    read_block(scanner, header, block, next_row, max_rows, wait);
    if (block.size() == 0 && !block.failure && !block.end) return false;
    max_rows = std::min(2 * max_rows, last_block_rows);
    next_row += static_cast<std::int64_t>(block.size());
    input_done = block.end;
    f.end_bytes = scanner.bytes_taken();
    size_block(header, block);
    f.n = block.size();
    f.parsed = false;
    if (one_row) {
      // Only row `wanted`: found by its number, then parsed alone.
      const std::int64_t i = wanted - block.first_row;
      if (i < 0 || i >= static_cast<std::int64_t>(f.n)) {
        rows += static_cast<std::int64_t>(f.n);
        f.n = 0;
      } else {
        found = input_done = true;
        block.records[0] = block.records[static_cast<std::size_t>(i)];
        block.records.resize(1);
        block.first_row = wanted;
        f.n = 1;
        rows = wanted - 1;
        parse_rows(header, block, 0, 1);
        f.parsed = true;
        if (!block.errors[0].empty()) throw Failure{fmt::format("{}, {}", input.name(), block.errors[0])};
      }
    }
    work.prepare(slot, block, f.n);
    f.ranges = (f.n + rows_a_range - 1) / rows_a_range;
    if (f.pieces.size() < f.ranges) f.pieces.resize(f.ranges);
    f.done.assign(f.ranges, 0);
    f.claimed = f.written = 0;
    return true;
  };

  const auto writer = [&] {
    std::unique_lock<std::mutex> hold(lock);
    bool waited_input = false;  // nothing was ready: read again once something changed
    for (;;) {
      if (closed) return;  // a computing thread failed
      if (count > 0) {
        // The oldest flight: its done ranges written in order, then retired.
        Flight& f = flights[head];
        if (f.written < f.ranges && f.done[f.written]) {
          const std::size_t r = f.written++;
          hold.unlock();
          write_range(f, r);
          hold.lock();
          continue;
        }
        if (f.written == f.ranges) {
          hold.unlock();
          // The share done is that of the rows written, not of the bytes
          // read ahead for the blocks still in flight.
          progress.update(rows, f.end_bytes);
          if (f.block.failure)
            throw Failure{fmt::format("{} ({})", f.block.failure->message, sink.partial_note()),
                          f.block.failure->status};
          hold.lock();
          head = (head + 1) % Work::slots;
          --count;
          continue;
        }
      }
      // With nothing in flight the read waits for the input; else it takes
      // what is ready, and once nothing was, tries again when a range is done.
      if (!input_done && count < Work::slots && (count == 0 || !waited_input)) {
        const std::size_t slot = (head + count) % Work::slots;
        hold.unlock();
        const bool got = read_into(flights[slot], slot, count == 0);
        hold.lock();
        if (got) {
          ++count;
          published.notify_all();
        } else {
          waited_input = true;
        }
        continue;
      }
      std::size_t slot = 0, r = 0;
      if (claim(slot, r)) {
        hold.unlock();
        process(slot, r);
        hold.lock();
        flights[slot].done[r] = 1;
        waited_input = false;
        continue;
      }
      if (count == 0 && (input_done || found)) return;
      range_done.wait(hold);
      waited_input = false;
    }
  };

  // The first block read here: when it is the whole input, no more threads
  // start than it has ranges.
  read_into(flights[0], 0, true);
  count = 1;
  std::int64_t items = kzrv_thread_count(threads);
  if (input_done) items = std::clamp<std::int64_t>(static_cast<std::int64_t>(flights[0].ranges), 1, items);
  std::exception_ptr failure;
  parallel_ranges(items, threads, 1,
                  [&](std::int64_t first, std::int64_t last) {
                    for (std::int64_t item = first; item < last; ++item) {
                      if (item == 0) {
                        std::exception_ptr e;
                        try {
                          writer();
                        } catch (...) {
                          e = std::current_exception();
                        }
                        const std::lock_guard<std::mutex> hold(lock);
                        if (e && !failure) failure = e;
                        closed = true;
                        published.notify_all();
                        continue;
                      }
                      // A computing thread: ranges until the writer closes.
                      std::unique_lock<std::mutex> hold(lock);
                      while (!closed) {
                        std::size_t slot = 0, r = 0;
                        if (!claim(slot, r)) {
                          published.wait(hold);
                          continue;
                        }
                        hold.unlock();
                        try {
                          process(slot, r);
                        } catch (...) {
                          hold.lock();
                          if (!failure) failure = std::current_exception();
                          closed = true;
                          published.notify_all();
                          range_done.notify_all();
                          return;
                        }
                        hold.lock();
                        flights[slot].done[r] = 1;
                        range_done.notify_one();
                      }
                    }
                  });
  if (failure) std::rethrow_exception(failure);
  if (one_row && !found)
    throw Failure{fmt::format("--row {}: the input has {}", wanted,
                              count_of(static_cast<std::uint64_t>(rows), "parameter set", "parameter sets"))};
  if (!header_written) {
    const std::string h = layout.format.header();
    if (!h.empty()) sink.write(h, {});
  }
  progress.finish();
  sink.commit();
  if (skipped == 0) return 0;
  note_to_stderr(fmt::format("kzrv: {} of {} skipped; the first: {}, {}\n", skipped,
                             count_of(static_cast<std::uint64_t>(rows), "row", "rows"), input.name(), first_skipped));
  return exit_skipped;
}

int for_each_block(const Options& options, const ColumnTable& table, Work& work) {
  Input input(options, reserved_names(table.table));
  const Layout layout{RowFormat(options.format, column_names(input.carried_names(), table)), table.table,
                      table.fields};
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
