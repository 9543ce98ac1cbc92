// The threaded batch solver and the scan for every equilibrium of a set.
//
// The batch hands out chunks of consecutive sets through an atomic
// counter; the calling thread works too, so a batch runs to its end even
// when no thread can be started.  Each set is validated and solved on its
// own, and its row depends on nothing else: the results are the same for
// every number of threads and every order of work.  The chunk size keeps
// the counter cold (about 16 chunks a thread) while sets of uneven cost,
// such as those whose residual is NaN at 0 and whose root finder bisects
// all the way, still spread over the threads.
//
// Threads are std::thread, except with a Windows C++ library built without
// them (MinGW's win32 thread model before GCC 13), where the same workers
// run on threads of the Windows API.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS) && defined(__GLIBCXX__)
#define KZRV_WINDOWS_THREADS 1
#include <windows.h>
#else
#include <thread>
#endif

#include "libkzrv/api.hpp"
#include "model/equilibria.hpp"
#include "model/validate.hpp"

namespace {

constexpr std::int64_t result_rows = 5;
constexpr std::int64_t flag_rows = 3;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Batch {
  const double* psets;
  kzrv::Layout layout;
  double tol;
  double* results;
  std::int32_t* flags;
  std::int64_t n;
  std::int64_t chunk;
  std::atomic<std::int64_t> next{0};

  void solve(std::int64_t j) const noexcept {
    const double* set = psets + j * kzrv::pset_size;
    double* out = results + j * result_rows;
    std::int32_t* flag = flags + j * flag_rows;
    const std::int32_t code = kzrv::validate(set, layout);
    flag[0] = code;
    if (code < 0) {
      for (std::int64_t i = 0; i < result_rows; ++i) out[i] = nan;
      flag[1] = 0;
      flag[2] = 0;
      return;
    }
    const kzrv::EquilibriumReport r = kzrv::report_equilibrium(kzrv::resolve(set, layout), tol);
    out[0] = r.eq.x;
    out[1] = r.eq.pr;
    out[2] = r.eq.pa;
    out[3] = r.eq.prior;
    out[4] = r.residual;
    flag[1] = r.bracketed ? 1 : 0;
    flag[2] = r.nan_at_zero ? 1 : 0;
  }

  void work() noexcept {
    for (;;) {
      const std::int64_t first = next.fetch_add(chunk, std::memory_order_relaxed);
      if (first >= n) return;
      const std::int64_t last = std::min(n, first + chunk);
      for (std::int64_t j = first; j < last; ++j) solve(j);
    }
  }
};

std::int64_t thread_count(std::int32_t requested, std::int64_t n) noexcept {
  std::int64_t t = requested;
  if (t == 0) {
#if KZRV_WINDOWS_THREADS
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    t = info.dwNumberOfProcessors;
#else
    t = std::thread::hardware_concurrency();
#endif
  }
  return std::max<std::int64_t>(1, std::min(t, n));
}

#if KZRV_WINDOWS_THREADS
DWORD WINAPI batch_entry(LPVOID batch) {
  static_cast<Batch*>(batch)->work();
  return 0;
}
#endif

// Runs batch.work() on `workers` threads, the calling one included.
void run(Batch& batch, std::int64_t workers) noexcept {
#if KZRV_WINDOWS_THREADS
  std::vector<HANDLE> pool;
  try {
    pool.reserve(static_cast<std::size_t>(workers - 1));
  } catch (...) {
    workers = 1;
  }
  for (std::int64_t t = 1; t < workers; ++t) {
    HANDLE h = CreateThread(nullptr, 0, batch_entry, &batch, 0, nullptr);
    if (h == nullptr) break;
    pool.push_back(h);
  }
  batch.work();
  for (HANDLE h : pool) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
#else
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<std::size_t>(workers - 1));
    for (std::int64_t t = 1; t < workers; ++t) pool.emplace_back([&batch] { batch.work(); });
  } catch (...) {
    // Threads that could not be started leave their share to the others.
  }
  batch.work();
  for (std::thread& t : pool) t.join();
#endif
}

}  // namespace

KZRV_API std::int32_t kzrv_solve_batch(std::int64_t n, const double* psets,
                                       const std::int32_t* layout, double tol,
                                       std::int32_t threads, double* results,
                                       std::int32_t* flags) {
  constexpr std::int64_t max_sets =
      std::numeric_limits<std::ptrdiff_t>::max() / (kzrv::pset_size * sizeof(double));
  if (n < 0 || threads < 0 || n > max_sets) return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || results == nullptr || flags == nullptr) return KZRV_ERROR_ARGUMENT;

  const std::int64_t workers = thread_count(threads, n);
  Batch batch{psets, kzrv::capi::layout_of(layout), tol, results, flags, n,
              std::clamp<std::int64_t>(n / (16 * workers), 1, 1024)};
  run(batch, workers);
  return 0;
}

KZRV_API std::int64_t kzrv_equilibria(const double* pset, const std::int32_t* layout, double tol,
                                      std::int64_t grid, std::int64_t capacity, double* roots) {
  constexpr std::int64_t max_roots =
      std::numeric_limits<std::ptrdiff_t>::max() / (4 * sizeof(double));
  if (pset == nullptr || grid < 1 || capacity < 0 || capacity > max_roots ||
      (capacity > 0 && roots == nullptr))
    return KZRV_ERROR_ARGUMENT;
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const std::int32_t code = kzrv::validate(pset, l);
  if (code < 0) return code;
  return kzrv::find_equilibria(kzrv::resolve(pset, l), tol, grid, roots, capacity);
}
