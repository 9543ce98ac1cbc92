// The threaded batch solvers and the scan for every equilibrium of a set.
//
// A batch hands out chunks of consecutive sets through an atomic counter;
// the calling thread works too, so a batch runs to its end even when no
// thread can be started.  Each set is validated and solved on its own
// (kzrv::solve_set), and its row depends on nothing else: the results are
// the same for every number of threads and every order of work.  The chunk
// size keeps the counter cold (about 16 chunks a thread) while sets of
// uneven cost still spread over the threads.  No more threads are started
// than there are cores or chunks, whatever the caller asks for.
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
#include "model/refined_equilibrium.hpp"
#include "model/refined_set.hpp"
#include "model/solve_set.hpp"
#include "model/validate.hpp"

namespace {

constexpr std::int64_t max_sets =
    std::numeric_limits<std::ptrdiff_t>::max() / (kzrv::pset_size * sizeof(double));
// The largest n whose sensitivities (42 x n doubles) can be addressed.
constexpr std::int64_t max_sensitivity_sets =
    std::numeric_limits<std::ptrdiff_t>::max() / (kzrv::sensitivity_count * sizeof(double));

// The results of kzrv_solve_batch (5 x n and flags 3 x n) or of kzrv_solve
// (5 x n and info 4 x n), row j for set j.
struct Rows {
  double* results;
  std::int32_t* flags;
  std::int64_t flag_rows;  // 3: code, bracketed, NaN at 0; 4: code, status, bracketed, NaN at 0

  void write(std::int64_t j, const kzrv::SetSolution& s) const noexcept {
    const kzrv::EquilibriumReport& r = s.report;
    double* out = results + j * 5;
    out[0] = r.eq.x;
    out[1] = r.eq.pr;
    out[2] = r.eq.pa;
    out[3] = r.eq.prior;
    out[4] = r.residual;
    std::int32_t* f = flags + j * flag_rows;
    *f++ = s.code;
    if (flag_rows == 4) *f++ = static_cast<std::int32_t>(r.status);
    *f++ = r.bracketed ? 1 : 0;
    *f = r.nan_at_zero ? 1 : 0;
  }
};

struct Batch {
  const double* psets;
  kzrv::Layout layout;
  double tol;
  Rows rows;
  std::int32_t method;
  double* sensitivities;  // sensitivity_count x n, or null (refined method only)
  std::int64_t n;
  std::int64_t chunk;
  std::atomic<std::int64_t> next{0};

  kzrv::SetSolution solve(std::int64_t j) const noexcept {
    const double* set = psets + j * kzrv::pset_size;
    if (method == KZRV_METHOD_LEGACY) return kzrv::solve_set(set, layout, tol);
    return kzrv::solve_set_refined(
        set, layout, tol,
        sensitivities == nullptr ? nullptr : sensitivities + j * kzrv::sensitivity_count);
  }

  void work() noexcept {
    for (;;) {
      const std::int64_t first = next.fetch_add(chunk, std::memory_order_relaxed);
      if (first >= n) return;
      const std::int64_t last = std::min(n, first + chunk);
      for (std::int64_t j = first; j < last; ++j) rows.write(j, solve(j));
    }
  }
};

std::int64_t core_count() noexcept {
#if KZRV_WINDOWS_THREADS
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const std::int64_t cores = info.dwNumberOfProcessors;
#else
  const std::int64_t cores = std::thread::hardware_concurrency();
#endif
  return std::max<std::int64_t>(1, cores);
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

// Solves sets 0..n-1 into rows on at most min(threads or cores, cores,
// chunks) threads; n > 0, threads >= 0.
void solve_all(std::int64_t n, const double* psets, const std::int32_t* layout, double tol,
               std::int32_t threads, const Rows& rows, std::int32_t method = KZRV_METHOD_LEGACY,
               double* sensitivities = nullptr) noexcept {
  const std::int64_t cores = core_count();
  std::int64_t workers = threads == 0 ? cores : std::min<std::int64_t>(threads, cores);
  const std::int64_t chunk = std::clamp<std::int64_t>(n / (16 * workers), 1, 1024);
  workers = std::min(workers, (n + chunk - 1) / chunk);
  Batch batch{psets, kzrv::capi::layout_of(layout), tol, rows, method, sensitivities, n, chunk};
  run(batch, workers);
}

}  // namespace

KZRV_API std::int32_t kzrv_solve_batch(std::int64_t n, const double* psets,
                                       const std::int32_t* layout, double tol,
                                       std::int32_t threads, double* results,
                                       std::int32_t* flags) {
  if (n < 0 || threads < 0 || n > max_sets) return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || results == nullptr || flags == nullptr) return KZRV_ERROR_ARGUMENT;
  solve_all(n, psets, layout, tol, threads, Rows{results, flags, 3});
  return 0;
}

KZRV_API void kzrv_default_options(kzrv_options* options) {
  if (options == nullptr) return;
  options->size = sizeof(kzrv_options);
  options->tol = 1e-10;
  options->threads = 0;
  options->method = KZRV_METHOD_LEGACY;
}

KZRV_API std::int32_t kzrv_solve(std::int64_t n, const double* psets, const std::int32_t* layout,
                                 const kzrv_options* options, double* results, std::int32_t* info,
                                 double* sensitivities) {
  kzrv_options o;
  if (!kzrv::capi::read_solve_options(options, sensitivities, o)) return KZRV_ERROR_ARGUMENT;
  if (n < 0 || n > max_sets || n > max_sensitivity_sets) return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || results == nullptr || info == nullptr) return KZRV_ERROR_ARGUMENT;
  solve_all(n, psets, layout, o.tol, o.threads, Rows{results, info, 4}, o.method, sensitivities);
  return 0;
}

namespace {

// The arguments of a scan, checked, and its set validated and resolved
// into p: 0, or what the scan returns instead (nothing is written then).
std::int64_t scan_arguments(const double* pset, const std::int32_t* layout, std::int64_t grid,
                            std::int64_t capacity, const double* roots, std::size_t root_size,
                            kzrv::Params& p) noexcept {
  const std::int64_t max_roots =
      std::numeric_limits<std::ptrdiff_t>::max() / static_cast<std::int64_t>(root_size);
  if (pset == nullptr || grid < 1 || capacity < 0 || capacity > max_roots ||
      (capacity > 0 && roots == nullptr))
    return KZRV_ERROR_ARGUMENT;
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const std::int32_t code = kzrv::check_set(pset, l);
  if (code < 0) return code;
  p = kzrv::resolve(pset, l);
  return 0;
}

}  // namespace

KZRV_API std::int64_t kzrv_equilibria(const double* pset, const std::int32_t* layout, double tol,
                                      std::int64_t grid, std::int64_t capacity, double* roots) {
  kzrv::Params p;
  const std::int64_t e = scan_arguments(pset, layout, grid, capacity, roots, 4 * sizeof(double), p);
  return e != 0 ? e : kzrv::find_equilibria(p, tol, grid, roots, capacity);
}

KZRV_API std::int64_t kzrv_equilibria_opt(const double* pset, const std::int32_t* layout,
                                          const kzrv_options* options, std::int64_t grid,
                                          std::int64_t capacity, double* roots,
                                          double* sensitivities) {
  kzrv_options o;
  if (!kzrv::capi::read_solve_options(options, sensitivities, o)) return KZRV_ERROR_ARGUMENT;
  if (o.method == KZRV_METHOD_LEGACY)
    return kzrv_equilibria(pset, layout, o.tol, grid, capacity, roots);
  kzrv::Params p;
  const std::int64_t e = scan_arguments(pset, layout, grid, capacity, roots,
                                        kzrv::sensitivity_count * sizeof(double), p);
  return e != 0 ? e
                : kzrv::find_equilibria_refined(p, o.tol, grid, roots, capacity, sensitivities);
}
