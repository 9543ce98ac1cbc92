#include "input/reader.hpp"

#include <algorithm>
#include <new>

namespace kzrv_cli {

namespace {

// A block ends at about this much text, or this many carried fields, so
// that memory stays bounded whatever the width of the rows.
constexpr std::size_t block_text_bytes = std::size_t{1} << 20;
constexpr std::size_t block_fields = std::size_t{1} << 20;

}  // namespace

void read_block(RecordScanner& scanner, const Header& header, Block& block, std::int64_t first_row,
                std::size_t max_rows, bool wait) {
  block.records.clear();
  block.failure.reset();
  block.end = false;
  block.first_row = first_row;
  const std::size_t rows = std::min(max_rows, std::max<std::size_t>(1, block_fields / (header.carried.size() + 1)));
  try {
    if (!block.storage) block.storage.reset(new char[buffer_bytes]);
    scanner.start(block.storage.get());
    while (block.records.size() < rows && scanner.kept() < block_text_bytes) {
      RecordSpan span;
      const RecordScanner::Got got = scanner.next(span, header.columns(), wait && block.records.empty());
      if (got == RecordScanner::Got::end) block.end = true;
      if (got != RecordScanner::Got::record) break;
      block.records.push_back(span);
    }
  } catch (const Failure& f) {
    block.failure = f;
    block.end = true;
  } catch (const std::bad_alloc&) {
    block.failure = Failure{"out of memory"};
    block.end = true;
  }
  block.text = scanner.text();
}

}  // namespace kzrv_cli
