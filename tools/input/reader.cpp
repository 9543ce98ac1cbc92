#include "input/reader.hpp"

#include <algorithm>
#include <new>

namespace kzrv_cli {

namespace {

// A block ends at about this much text, or this many carried fields, so
// that memory stays bounded whatever the width of the rows.
constexpr std::size_t block_text_bytes = std::size_t{4} << 20;
constexpr std::size_t block_fields = std::size_t{1} << 20;

}  // namespace

void read_block(RecordScanner& scanner, const Header& header, Block& block, std::int64_t first_row,
                std::size_t max_rows, bool wait) {
  block.text.clear();
  block.records.clear();
  block.failure.reset();
  block.end = false;
  block.first_row = first_row;
  const std::size_t rows = std::min(max_rows, std::max<std::size_t>(1, block_fields / (header.carried.size() + 1)));
  try {
    while (block.records.size() < rows && block.text.size() < block_text_bytes) {
      if ((!wait || !block.records.empty()) && !scanner.ready()) return;
      RecordSpan span;
      if (!scanner.next(block.text, span, header.columns())) {
        block.end = true;
        return;
      }
      block.records.push_back(span);
    }
  } catch (const Failure& f) {
    block.failure = f;
    block.end = true;
  } catch (const std::bad_alloc&) {
    block.failure = Failure{"out of memory"};
    block.end = true;
  }
}

}  // namespace kzrv_cli
