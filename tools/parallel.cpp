/*
 * Spreads independent indexes over a short-lived set of threads. thread_count picks how many are
 * worth starting, and parallel_for lets them claim ranges from a shared counter until none is
 * left, then joins them and passes on the first exception.
 */
#include "parallel.hpp"

#include <sched.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kzrv_cli {

// Counts the cores this process may run on, which can be fewer than the machine has.
unsigned available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

// The smallest of cores, request and pieces, but at least 1; a request of 0 or less sets no limit.
// With 4 cores, 8 requested and 3 pieces it gives 3.
unsigned thread_count(std::int64_t requested, std::size_t pieces) {
  std::uint64_t n = available_cores();
  if (requested > 0 && static_cast<std::uint64_t>(requested) < n) n = static_cast<std::uint64_t>(requested);
  if (pieces < n) n = pieces;
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

void parallel_for(std::size_t n, unsigned threads, std::size_t grain,
                  const std::function<void(std::size_t)>& work) {
  if (grain == 0) grain = 1;
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto worker = [&] {
    try {
      for (;;) {
        // Ranges never overlap: n = 10 and grain = 4 give 0-3, 4-7 and 8-9.
        const std::size_t begin = next.fetch_add(grain);
        if (begin >= n) return;
        const std::size_t end = begin + grain < n ? begin + grain : n;
        for (std::size_t i = begin; i < end; ++i) work(i);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
      // Stops further claims; ranges already claimed by other threads still run on.
      next.store(n);
    }
  };
  std::vector<std::thread> pool;
  if (threads > 1) {
    try {
      pool.reserve(threads - 1);
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the ones running share the work.
    }
  }
  // The calling thread works too, so everything gets done even if no thread could be started.
  worker();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kzrv_cli
