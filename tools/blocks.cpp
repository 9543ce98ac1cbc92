#include "blocks.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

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

// Blocks read and not yet written: the most whose output waits, in order,
// for an earlier range (one whose thread the system has put aside while
// the others go on), and the most bytes of output waiting so.
constexpr std::size_t in_order = 8;
constexpr std::size_t waiting_bytes = std::size_t{1} << 20;

// A range of rows formatted: its bytes, where each output row ends, and
// its bad rows (the first one's error); in cache lines of its own, as the
// threads fill neighbouring pieces at once.
struct alignas(64) Piece {
  std::string bytes;
  std::vector<std::uint32_t> ends;
  std::size_t bad = 0;
  std::string first_bad;
};

constexpr std::size_t no_block = static_cast<std::size_t>(-1);

// A block in flight: read into one of the Work's slots, its ranges handed
// out, computed and formatted (in any order), which frees the slot, and
// written (in order).
struct Flight {
  std::size_t slot = no_block;  // the slot it is computed in, until every range is
  std::size_t n = 0, ranges = 0;
  bool parsed = false;             // the one row of --row, parsed when read
  std::optional<Failure> failure;  // a failed read after its records
  std::vector<Piece> pieces;
  std::vector<std::uint8_t> done;  // per range, under the lock
  std::size_t claimed = 0;         // ranges handed out, under the lock
  std::size_t processed = 0;       // ranges done, under the lock
  std::size_t written = 0;         // ranges written, by the writer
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

// The blocks flow through a ring of `in_order` flights, each computed in
// one of the Work's `slots` (its records, parsed values and results),
// which is free again once its ranges are formatted: a range held up
// keeps only its own block's slot and the output after it waiting.  Every
// thread does whatever is to be done next, in this order: write the done
// ranges of the oldest flight in order and retire it once it is all
// written; read a block into a free flight and slot; take a range of the
// flights in order.  One thread at a time writes and one reads, each
// without the lock; a thread that finishes a range writes it itself when
// it is next, so no thread waits for another to wake, and the run ends on
// any number of threads.  Only a thread with nothing to do waits, until a
// block is read.
int for_each_block(const Options& options, Input& input, const Layout& layout, Work& work) {
  const Header& header = input.header();
  const std::int32_t threads = options.library.threads;
  const bool one_row = options.row > 0 || options.command == Command::residual;
  const std::int64_t wanted = options.row > 0 ? options.row : 1;
  const RowCells cells(header, options.skip_bad_rows && layout.table >= 0);

  Sink sink(options.output, &input.source());
  ProgressLine progress(options, input.scanner().size());
  RecordScanner& scanner = input.scanner();

  Flight flights[in_order];
  Block blocks[Work::slots];
  bool block_free[Work::slots];
  std::fill(std::begin(block_free), std::end(block_free), true);
  std::size_t waiting = 0;  // bytes of output formatted and not written, under the lock
  std::mutex lock;
  std::condition_variable published;  // for the threads with nothing to do
  std::size_t head = 0, count = 0;    // flights head, head + 1, ... (mod slots) are in flight
  bool reading = false, writing = false;
  bool closed = false;  // done, or failed: the threads leave
  std::exception_ptr failure;

  // A range of a flight in flight, or false (under the lock).
  const auto claim = [&](std::size_t& slot, std::size_t& range) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t s = (head + k) % in_order;
      if (flights[s].claimed < flights[s].ranges) {
        slot = s;
        range = flights[s].claimed++;
        return true;
      }
    }
    return false;
  };
  // Parses, computes and formats a range (without the lock).
  const auto process = [&](std::size_t at, std::size_t r) {
    Flight& f = flights[at];
    const std::size_t slot = f.slot;
    Block& block = blocks[slot];
    const std::size_t begin = r * rows_a_range, end = std::min(f.n, begin + rows_a_range);
    if (!f.parsed) parse_rows(header, block, begin, end);
    work.compute(slot, block, begin, end);
    Piece& piece = f.pieces[r];
    piece.bytes.clear();
    piece.ends.clear();
    piece.bad = 0;
    // Room for as much as this thread's last range took.
    thread_local std::size_t last_bytes = 0;
    piece.bytes.reserve(last_bytes + last_bytes / 8);
    RowOut out(layout.format, piece.bytes, piece.ends);
    for (std::size_t i = begin; i < end; ++i) {
      if (block.errors[i].empty()) {
        work.write(slot, block, i, out, cells);
        continue;
      }
      if (piece.bad++ == 0) piece.first_bad = block.errors[i];
      if (!options.skip_bad_rows) break;  // --on-error stop: the rows before it
      cells.carried(out, block, i);
      write_no_fields(out, layout.fields, block.row_number(i));
      cells.note(out, block.errors[i]);
      out.end_row();
    }
    last_bytes = piece.bytes.size();
  };

  // The writer's state (one thread at a time); rows also the reader's, with --row.
  std::atomic<std::int64_t> rows{0};
  std::int64_t skipped = 0;
  std::string first_skipped;
  bool header_written = false;
  const std::string head_line = layout.format.header();
  std::vector<Sink::Piece> out;
  // Writes the done ranges [r0, r1) of the oldest flight in one go, and
  // frees their bytes; a bad row under --on-error stop ends the run once
  // the rows before it are out.
  const auto write_ranges = [&](Flight& f, std::size_t r0, std::size_t r1) {
    out.clear();
    // The header goes out with the first rows.
    if (!header_written) out.push_back({head_line, nullptr});
    std::size_t rows_out = 0;
    const std::string* stop = nullptr;
    for (std::size_t r = r0; r < r1 && stop == nullptr; ++r) {
      const Piece& piece = f.pieces[r];
      out.push_back({piece.bytes, &piece.ends});
      rows_out += piece.ends.size();
      if (piece.bad > 0 && !options.skip_bad_rows) stop = &piece.first_bad;
      if (piece.bad > 0 && options.skip_bad_rows && skipped == 0) first_skipped = piece.first_bad;
      skipped += static_cast<std::int64_t>(options.skip_bad_rows ? piece.bad : 0);
      const std::size_t begin = r * rows_a_range, end = std::min(f.n, begin + rows_a_range);
      if (!one_row) rows += static_cast<std::int64_t>(end - begin);
    }
    if (header_written || rows_out > 0 || stop != nullptr) {
      sink.write(out.data(), out.size());
      header_written = true;
    }
    if (stop != nullptr)
      throw Failure{fmt::format("{}, {} ({})", input.name(), *stop, sink.partial_note())};
    std::size_t freed = 0;
    for (std::size_t r = r0; r < r1; ++r) {
      freed += f.pieces[r].bytes.size();
      std::string().swap(f.pieces[r].bytes);
      std::vector<std::uint32_t>().swap(f.pieces[r].ends);
    }
    return freed;
  };

  std::size_t max_rows = first_block_rows;
  std::int64_t next_row = 1;
  bool input_done = false, found = false;
  bool waited_input = false;  // nothing was ready: read again once a range is done
  // Reads a block into a free flight and slot (without the lock: only the
  // reader touches them).  wait: for at least one record.  False when
  // nothing was ready.
  const auto read_into = [&](Flight& f, std::size_t slot, bool wait) {
    Block& block = blocks[slot];
    read_block(scanner, header, block, next_row, max_rows, wait);
    if (block.size() == 0 && !block.failure && !block.end) return false;
    max_rows = std::min(2 * max_rows, last_block_rows);
    next_row += static_cast<std::int64_t>(block.size());
    input_done = block.end;
    f.end_bytes = scanner.bytes_taken();
    size_block(header, block);
    f.slot = slot;
    f.n = block.size();
    f.parsed = false;
    f.failure = block.failure;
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
    f.claimed = f.processed = f.written = 0;
    return true;
  };
  // A flight whose ranges are all formatted frees its slot (under the lock).
  const auto release = [&](Flight& f) {
    if (f.processed < f.ranges || f.slot == no_block) return;
    block_free[f.slot] = true;
    f.slot = no_block;
  };

  // One thread's share: until the run is done or has failed.
  const auto serve = [&] {
    std::unique_lock<std::mutex> hold(lock);
    try {
      while (!closed) {
        if (!writing && count > 0) {
          Flight& f = flights[head];
          if (f.written < f.ranges && f.done[f.written]) {
            std::size_t r1 = f.written + 1;
            while (r1 < f.ranges && f.done[r1]) ++r1;
            const std::size_t r0 = f.written;
            writing = true;
            hold.unlock();
            const std::size_t freed = write_ranges(f, r0, r1);
            hold.lock();
            waiting -= freed;
            f.written = r1;
            writing = false;
            continue;
          }
          if (f.written == f.ranges) {
            writing = true;
            hold.unlock();
            // The share done is that of the rows written, not of the
            // bytes read ahead for the blocks still in flight.
            progress.update(rows.load(), f.end_bytes);
            if (f.failure)
              throw Failure{fmt::format("{} ({})", f.failure->message, sink.partial_note()), f.failure->status};
            hold.lock();
            writing = false;
            head = (head + 1) % in_order;
            --count;
            continue;
          }
        }
        // With nothing in flight the read waits for the input; else it takes
        // what is ready, and once nothing was, tries again when a range is done.
        const std::size_t slot = static_cast<std::size_t>(std::find(block_free, block_free + Work::slots, true) - block_free);
        if (!reading && !input_done && count < in_order && slot < Work::slots && waiting < waiting_bytes &&
            (count == 0 || !waited_input)) {
          // The free flight after those in flight: retiring one keeps it so.
          Flight& f = flights[(head + count) % in_order];
          const bool wait = count == 0;
          reading = true;
          block_free[slot] = false;
          hold.unlock();
          const bool got = read_into(f, slot, wait);
          hold.lock();
          reading = false;
          waited_input = !got;
          if (got) {
            ++count;
            release(f);
            published.notify_all();
          } else {
            block_free[slot] = true;
          }
          continue;
        }
        std::size_t at = 0, r = 0;
        if (claim(at, r)) {
          hold.unlock();
          process(at, r);
          hold.lock();
          Flight& f = flights[at];
          f.done[r] = 1;
          waiting += f.pieces[r].bytes.size();
          ++f.processed;
          release(f);
          waited_input = false;
          continue;
        }
        if (count == 0 && !reading && (input_done || found)) {
          closed = true;
          published.notify_all();
          return;
        }
        published.wait(hold);
      }
    } catch (...) {
      if (!hold.owns_lock()) hold.lock();
      if (!failure) failure = std::current_exception();
      closed = true;
      published.notify_all();
    }
  };

  // The first block read here: when it is the whole input, no more threads
  // start than it has ranges.
  block_free[0] = false;
  read_into(flights[0], 0, true);
  count = 1;
  release(flights[0]);
  std::int64_t items = kzrv_thread_count(threads);
  if (input_done) items = std::clamp<std::int64_t>(static_cast<std::int64_t>(flights[0].ranges), 1, items);
  parallel_ranges(items, threads, 1, [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t item = first; item < last; ++item) serve();
  });
  if (failure) std::rethrow_exception(failure);
  if (one_row && !found)
    throw Failure{fmt::format("--row {}: the input has {}", wanted,
                              count_of(static_cast<std::uint64_t>(rows.load()), "parameter set", "parameter sets"))};
  if (!header_written && !head_line.empty()) sink.write(head_line, {});
  progress.finish();
  sink.commit();
  if (skipped == 0) return 0;
  note_to_stderr(fmt::format("kzrv: {} of {} skipped; the first: {}, {}\n", skipped,
                             count_of(static_cast<std::uint64_t>(rows.load()), "row", "rows"), input.name(), first_skipped));
  return exit_skipped;
}

int for_each_block(const Options& options, const ColumnTable& table, Work& work) {
  Input input(options, reserved_names(table.table));
  const Layout layout{RowFormat(options.format, column_names(input.carried_names(), table)), table.table,
                      table.fields};
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
