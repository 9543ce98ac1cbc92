// Threads are std::thread, except with a Windows C++ library built without
// them (MinGW's win32 thread model before GCC 13), where the same workers
// run on threads of the Windows API, started for each call.
#include "libkzrv/common/chunks.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>


#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS) && defined(__GLIBCXX__)
#define KZRV_WINDOWS_THREADS 1
#else
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif
#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace kzrv::capi {
namespace {

// The chunks are counted, not their first indices: chunk k is
// [k chunk, min(n, (k + 1) chunk)), k < count = ceil(n / chunk), so no
// index past n - 1 is ever formed, whatever n and chunk (1 <= chunk <= n).
// The counter passes count by at most one a worker.
struct Chunks {
  ChunkWork work;
  void* context;
  std::int64_t n;
  std::int64_t chunk;
  std::int64_t count;
  void (*leaving)() noexcept;  // on a thread of the call's own as it ends, or nullptr
  std::atomic<std::int64_t> next{0};

  void run_and_leave() noexcept {
    run();
    if (leaving != nullptr) leaving();
  }

  void run() noexcept {
    for (;;) {
      const std::int64_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) return;
      const std::int64_t first = k * chunk;
      work(context, first, first + std::min(chunk, n - first));
    }
  }
};

#if KZRV_WINDOWS_THREADS
DWORD WINAPI chunks_entry(LPVOID chunks) {
  static_cast<Chunks*>(chunks)->run_and_leave();
  return 0;
}

void run_on(Chunks& chunks, std::int64_t workers) noexcept {
  std::vector<HANDLE> threads;
  try {
    threads.reserve(static_cast<std::size_t>(workers - 1));
  } catch (...) {
    workers = 1;
  }
  for (std::int64_t t = 1; t < workers; ++t) {
    HANDLE h = CreateThread(nullptr, 0, chunks_entry, &chunks, 0, nullptr);
    if (h == nullptr) break;
    threads.push_back(h);
  }
  chunks.run();
  for (HANDLE h : threads) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}
#else
// Threads of this call alone: the pool is taken.
void run_on_own_threads(Chunks& chunks, std::int64_t workers) noexcept {
  std::vector<std::thread> threads;
  try {
    threads.reserve(static_cast<std::size_t>(workers - 1));
    for (std::int64_t t = 1; t < workers; ++t) threads.emplace_back([&chunks] { chunks.run_and_leave(); });
  } catch (...) {
    // Threads that could not be started leave their share to the others.
  }
  chunks.run();
  for (std::thread& t : threads) t.join();
}

// A short wait before sleeping: between the blocks of a host that calls in
// blocks the threads are idle for some microseconds, less than a sleep and
// a wake-up on a condition variable take; kept short, since a spinning
// thread takes a core from others on a busy machine.
template <class Ready>
bool spin_until(Ready ready) noexcept {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
}

// The process's pool.  A call takes `busy`, posts its chunks with `seats`
// for the pool's threads, works itself, withdraws the seats not taken and
// waits until the threads that sat down have left.  A thread counts itself
// in `seated` before it takes a seat, so a call that sees no one seated
// after withdrawing its seats has no one left on its chunks.  Idle threads
// spin briefly, then sleep on a condition variable.  The threads are
// detached and never end: the library stays loaded (linked with
// -z nodelete), and a process ends them when it exits.
class Pool {
 public:
  void run(Chunks& chunks, std::int64_t workers) noexcept {
    std::unique_lock<std::mutex> own(busy_, std::try_to_lock);
    if (!own.owns_lock()) return run_on_own_threads(chunks, workers);
    {
      std::lock_guard<std::mutex> hold(lock_);
      grow(workers - 1);
      job_.store(&chunks);
      seats_.store(std::min<std::int64_t>(workers - 1, started_));
      posted_.fetch_add(1);
      if (parked_ > 0) wake_.notify_all();
    }
    chunks.run();
    seats_.store(0);
    if (!spin_until([this] { return seated_.load() == 0; })) {
      std::unique_lock<std::mutex> hold(lock_);
      done_.wait(hold, [this] { return seated_.load() == 0; });
    }
  }

  // After fork() the child has none of the threads: a pool of its own,
  // empty, replaces this one (the old one is left as it is, its mutexes
  // possibly held by threads that do not exist there).
  static Pool*& instance() {
    static Pool* pool = make();
    return pool;
  }

 private:
  static Pool* make() {
#if defined(__linux__)
    static const int registered = pthread_atfork(nullptr, nullptr, [] { instance() = new (std::nothrow) Pool; });
    (void)registered;
#endif
    return new (std::nothrow) Pool;
  }

  // Starts threads until `wanted` are there (lock_ held); a thread that
  // cannot be started leaves the pool smaller.
  void grow(std::int64_t wanted) noexcept {
    while (started_ < wanted) {
      try {
        std::thread(&Pool::serve, this, posted_.load()).detach();
      } catch (...) {
        return;
      }
      ++started_;
    }
  }

  void serve(std::uint64_t seen) noexcept {
    for (;;) {
      if (!spin_until([&] { return posted_.load() != seen; })) {
        std::unique_lock<std::mutex> hold(lock_);
        ++parked_;
        wake_.wait(hold, [&] { return posted_.load() != seen; });
        --parked_;
      }
      seen = posted_.load();
      seated_.fetch_add(1);
      std::int64_t free = seats_.load();
      while (free > 0 && !seats_.compare_exchange_weak(free, free - 1)) {
      }
      if (free > 0) job_.load()->run();
      if (seated_.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> hold(lock_);
        done_.notify_all();
      }
    }
  }

  std::mutex busy_;
  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::atomic<Chunks*> job_{nullptr};
  std::atomic<std::int64_t> seats_{0}, seated_{0};
  std::atomic<std::uint64_t> posted_{0};
  std::int64_t started_ = 0, parked_ = 0;  // under lock_
};

void run_on(Chunks& chunks, std::int64_t workers) noexcept {
  Pool* pool = Pool::instance();
  if (pool == nullptr) return run_on_own_threads(chunks, workers);
  pool->run(chunks, workers);
}
#endif

}  // namespace

void run_chunks(std::int64_t n, std::int32_t threads, ChunkWork work, void* context,
                std::int64_t chunk, void (*leaving)() noexcept, std::int64_t least) noexcept {
  if (n <= 0) return;
  least = std::clamp<std::int64_t>(least, 1, 1024);
  if (chunk <= 0 && n <= least) {  // one chunk: the caller's, without asking for the cores
    Chunks alone{work, context, n, n, 1, leaving};
    return alone.run();
  }
  std::int64_t workers = thread_limit(threads);
  if (chunk <= 0) {
    chunk = std::clamp<std::int64_t>(n / (16 * workers), 1, 1024);
    // Chunks of at least `least`, as even as they go: n / least of them.
    if (chunk < least) chunk = (n + n / least - 1) / (n / least);
  }
  chunk = std::min(chunk, n);
  const std::int64_t count = n / chunk + (n % chunk != 0 ? 1 : 0);
  workers = std::min(workers, count);
  Chunks chunks{work, context, n, chunk, count, leaving};
  if (workers <= 1) return chunks.run();
  run_on(chunks, workers);
}

}  // namespace kzrv::capi
