// The input read ahead: a thread of its own cuts the source into blocks of
// whole records while the block before is parsed, computed and written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "input/records.hpp"
#include "input/table.hpp"
#include "text.hpp"

namespace kzrv_cli {

// Consecutive rows of the input: their records, then what parsing makes of
// them (row i: 14 values from psets[14 i], its carried fields from
// carried[k i], its error, empty for a good row).
struct Block {
  std::string text;
  std::vector<RecordSpan> records;
  std::int64_t first_row = 1;           // the number of row 0, counting from 1
  std::optional<Failure> failure;       // a failed read after the last record
  std::vector<double> psets;
  std::vector<Field> carried;
  std::vector<std::string> errors;
  std::size_t size() const { return records.size(); }
  std::int64_t row_number(std::size_t i) const { return first_row + static_cast<std::int64_t>(i); }
};

class Reader {
 public:
  // Reads the records after the header on a thread of its own, which
  // shares the scanner (and through it the source): a reader left blocked
  // in a read when the run ends keeps what it uses alive.
  Reader(std::shared_ptr<RecordScanner> scanner, const Header& header);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // The next block into `block` (its storage reused): at least one record,
  // or only a failure; false at the end of the input.  max_rows bounds the
  // block; a block is handed over early when the input has to be waited for.
  bool take(Block& block, std::size_t max_rows);
  std::int64_t bytes_read() const { return scanner_->bytes_read(); }

 private:
  struct Shared;
  static void run(std::shared_ptr<Shared> shared, std::shared_ptr<RecordScanner> scanner, std::size_t fields,
                  std::size_t row_limit);

  std::shared_ptr<RecordScanner> scanner_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace kzrv_cli
