// Blocks of whole records.  The block loop reads the next block while the
// threads compute the ones before (one of them reads, the others compute),
// taking only what the input has ready, so that a pipe whose writer pauses
// never holds rows back; only when nothing was ready does it wait.  A block
// holds the bytes it was read into, and its records are where they lie.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/records.hpp"
#include "input/table.hpp"
#include "text.hpp"

namespace kzrv_cli {

// Consecutive rows of the input: their records in the bytes read (text, in
// storage), then what parsing makes of them (row i: 14 values from
// psets[14 i], its carried fields from carried[k i], its error, empty for a
// good row).  A block has cache lines of its own: the one being read is
// written while the threads read the other, and sharing a line would make
// each wait for the other.
struct alignas(64) Block {
  std::unique_ptr<char[]> storage;  // buffer_bytes, made when first read into
  std::string_view text;
  std::vector<RecordSpan> records;
  std::int64_t first_row = 1;      // the number of row 0, counting from 1
  std::optional<Failure> failure;  // a failed read after the last record
  bool end = false;                // the input ends after these records
  std::vector<double> psets;
  std::vector<Field> carried;
  std::vector<std::string> errors;
  std::size_t size() const { return records.size(); }
  std::int64_t row_number(std::size_t i) const { return first_row + static_cast<std::int64_t>(i); }
};

// Reads the records that follow into `block` (its storage reused; the
// block the scanner read before keeps its own), the first of them
// numbered first_row: up to max_rows, and fewer after about 1 MiB of text
// or 2^20 carried fields.  wait: at least one record, or the end, or a
// failure (kept in the block); else only what is ready.
void read_block(RecordScanner& scanner, const Header& header, Block& block, std::int64_t first_row,
                std::size_t max_rows, bool wait);

}  // namespace kzrv_cli
