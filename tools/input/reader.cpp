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

// What the threads share: the block being filled by the reader and the
// one ready for the taker.
struct Reader::Shared {
  std::mutex lock;
  std::condition_variable changed;
  Block ready;
  bool has_ready = false;   // `ready` holds a block not yet taken
  bool waiting = false;     // the taker waits: hand over what there is
  bool done = false;        // the reader has handed over its last block
  std::atomic<bool> stop{false};  // the taker is gone
  std::size_t max_rows = 64;
};

Reader::Reader(std::shared_ptr<RecordScanner> scanner, const Header& header)
    : scanner_(std::move(scanner)), shared_(std::make_shared<Shared>()) {
  const std::size_t row_limit = std::max<std::size_t>(1, block_fields / (header.carried.size() + 1));
  thread_ = std::thread(&Reader::run, shared_, scanner_, header.columns(), row_limit);
}

Reader::~Reader() {
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->stop = true;
  }
  shared_->changed.notify_all();
  // A reader blocked in read() on a pipe that never ends would hold the
  // taker forever: it is left to end with the process, holding what it uses.
  bool finished;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    finished = shared_->done;
  }
  if (finished)
    thread_.join();
  else
    thread_.detach();
}

void Reader::run(std::shared_ptr<Shared> shared, std::shared_ptr<RecordScanner> scanner_ptr, std::size_t fields,
                 std::size_t row_limit) {
  RecordScanner& scanner = *scanner_ptr;
  Block work;
  std::int64_t next_row = 1;
  bool end = false;
  while (!end) {
    std::size_t max_rows;
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      if (shared->stop) return;
      max_rows = std::min(shared->max_rows, row_limit);
    }
    work.text.clear();
    work.records.clear();
    work.failure.reset();
    work.first_row = next_row;
    try {
      while (work.records.size() < max_rows && work.text.size() < block_text_bytes) {
        if (shared->stop) return;
        if (!work.records.empty()) {
          // Hand over early what there is when the taker waits for it and
          // more would have to be waited for.
          bool hand_over = !scanner.ready();
          if (!hand_over) {
            std::lock_guard<std::mutex> hold(shared->lock);
            hand_over = shared->waiting && !shared->has_ready && work.records.size() >= 64;
          }
          if (hand_over) break;
        }
        RecordSpan span;
        if (!scanner.next(work.text, span, fields)) {
          end = true;
          break;
        }
        work.records.push_back(span);
      }
    } catch (const Failure& f) {
      work.failure = f;
      end = true;
    } catch (const std::bad_alloc&) {
      work.failure = Failure{"out of memory"};
      end = true;
    }
    next_row += static_cast<std::int64_t>(work.records.size());
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->changed.wait(hold, [&] { return !shared->has_ready || shared->stop; });
    if (shared->stop) return;
    if (!work.records.empty() || work.failure) {
      std::swap(shared->ready, work);
      shared->has_ready = true;
    }
    if (end) shared->done = true;
    hold.unlock();
    shared->changed.notify_all();
  }
}

bool Reader::take(Block& block, std::size_t max_rows) {
  std::unique_lock<std::mutex> hold(shared_->lock);
  shared_->max_rows = max_rows;
  shared_->waiting = true;
  shared_->changed.wait(hold, [&] { return shared_->has_ready || shared_->done; });
  shared_->waiting = false;
  if (!shared_->has_ready) return false;
  // The records change hands; what parsing made stays with the taker.
  Block& ready = shared_->ready;
  std::swap(block.text, ready.text);
  std::swap(block.records, ready.records);
  std::swap(block.failure, ready.failure);
  block.first_row = ready.first_row;
  shared_->has_ready = false;
  hold.unlock();
  shared_->changed.notify_all();
  return true;
}

}  // namespace kzrv_cli
