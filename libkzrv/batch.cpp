// Threads are std::thread, except with a Windows C++ library built without
// them (MinGW's win32 thread model before GCC 13), where the same workers
// run on threads of the Windows API.
#include "libkzrv/batch.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS) && defined(__GLIBCXX__)
#define KZRV_WINDOWS_THREADS 1
#else
#include <thread>
#endif
#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace kzrv::capi {
namespace {

struct Chunks {
  ChunkWork work;
  void* context;
  std::int64_t n;
  std::int64_t chunk;
  std::atomic<std::int64_t> next{0};

  void run() noexcept {
    for (;;) {
      const std::int64_t first = next.fetch_add(chunk, std::memory_order_relaxed);
      if (first >= n) return;
      work(context, first, std::min(n, first + chunk));
    }
  }
};

#if KZRV_WINDOWS_THREADS
DWORD WINAPI chunks_entry(LPVOID chunks) {
  static_cast<Chunks*>(chunks)->run();
  return 0;
}
#endif

// Runs chunks.run() on `workers` threads, the calling one included.
void run_on(Chunks& chunks, std::int64_t workers) noexcept {
#if KZRV_WINDOWS_THREADS
  std::vector<HANDLE> pool;
  try {
    pool.reserve(static_cast<std::size_t>(workers - 1));
  } catch (...) {
    workers = 1;
  }
  for (std::int64_t t = 1; t < workers; ++t) {
    HANDLE h = CreateThread(nullptr, 0, chunks_entry, &chunks, 0, nullptr);
    if (h == nullptr) break;
    pool.push_back(h);
  }
  chunks.run();
  for (HANDLE h : pool) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
#else
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<std::size_t>(workers - 1));
    for (std::int64_t t = 1; t < workers; ++t) pool.emplace_back([&chunks] { chunks.run(); });
  } catch (...) {
    // Threads that could not be started leave their share to the others.
  }
  chunks.run();
  for (std::thread& t : pool) t.join();
#endif
}

}  // namespace

std::int64_t usable_cores() noexcept {
  std::int64_t cores = 0;
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0)
    for (; process != 0; process &= process - 1) ++cores;
  if (cores == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    cores = info.dwNumberOfProcessors;
  }
#else
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  if (cores == 0) cores = std::thread::hardware_concurrency();
#endif
  return std::max<std::int64_t>(1, cores);
}

std::int64_t thread_limit(std::int32_t threads) noexcept {
  const std::int64_t cores = usable_cores();
  return threads <= 0 ? cores : std::min<std::int64_t>(threads, cores);
}

void run_chunks(std::int64_t n, std::int32_t threads, ChunkWork work, void* context) noexcept {
  std::int64_t workers = thread_limit(threads);
  const std::int64_t chunk = std::clamp<std::int64_t>(n / (16 * workers), 1, 1024);
  workers = std::min(workers, (n + chunk - 1) / chunk);
  Chunks chunks{work, context, n, chunk};
  run_on(chunks, workers);
}

}  // namespace kzrv::capi
