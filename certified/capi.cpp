// The C interface of the certified scan: arguments checked, sets validated
// by the core's check_set, the scan of each valid set, threads over sets,
// its rows written by libkzrv's row protocol (libkzrv/rows.hpp).
//
// Sets are handed out one at a time through an atomic counter (their cost
// varies by orders of magnitude).  Beside the calling thread, each worker
// is a thread of its own that releases Arb's and FLINT's per-thread caches
// (constants, Gauss-Legendre nodes) when it ends; the calling thread's
// caches serve its next calls.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include <flint/flint.h>

#include "certified/scan.hpp"
#include "kzrv_certified.h"
#include "libkzrv/cores.hpp"
#include "libkzrv/fields.hpp"
#include "libkzrv/rows.hpp"
#include "model/names.hpp"
#include "model/validate.hpp"

#define KZRV_CERTIFIED_API extern "C" __attribute__((visibility("default")))

namespace {

using kzrv::rows::Place;
namespace field = kzrv::fields::certified;

// The certified scan of one set into its first min(rows, room) rows at
// `at`; its items (0 for none, or an invalid set).
std::int64_t scan_rows(const double* set, const kzrv::Layout& layout,
                       const kzrv::certified::Budget& budget, const Place& at,
                       std::int64_t room) noexcept {
  const kzrv::CheckedSet checked = kzrv::check_set(set, layout);
  const std::int32_t code = checked.code;
  std::vector<kzrv::certified::Item> items;
  if (code == kzrv::valid_set) items = kzrv::certified::certified_scan(checked.p, budget);
  const std::int64_t count = static_cast<std::int64_t>(items.size());
  for (std::int64_t i = 0; i < std::min(kzrv::rows::rows_of(count), room); ++i) {
    double* b = at.values + KZRV_CERTIFIED_BOUNDS_WIDTH * i;
    std::int32_t* f = at.info + KZRV_CERTIFIED_INFO_WIDTH * i;
    f[field::code] = code;
    if (count == 0) {
      b[field::x_lower] = b[field::x_upper] = std::numeric_limits<double>::quiet_NaN();
      f[field::kind] = KZRV_CERTIFIED_NO_KIND;
      f[field::sign_lower] = f[field::sign_upper] = KZRV_CERTIFIED_SIGN_NOT_KNOWN;
      break;
    }
    const kzrv::certified::Item& it = items[static_cast<std::size_t>(i)];
    b[field::x_lower] = it.lo;
    b[field::x_upper] = it.hi;
    f[field::kind] = static_cast<std::int32_t>(it.kind);
    f[field::sign_lower] = it.sign_lo;
    f[field::sign_upper] = it.sign_hi;
  }
  return count;
}

// work(i, i + 1) for i = 0..m-1 on `workers` threads, each set handed out
// through an atomic counter (their cost varies by orders of magnitude).
template <class Work>
void parallel(std::int64_t m, std::int64_t workers, const Work& work) {
  std::atomic<std::int64_t> next{0};
  auto run = [&] {
    for (std::int64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < m;) work(i, i + 1);
  };
  if (std::min(workers, m) <= 1) {
    run();
    return;
  }
  std::vector<std::thread> pool;
  try {
    for (std::int64_t t = 1; t < std::min(workers, m); ++t)
      pool.emplace_back([&run] {
        run();
        flint_cleanup();
      });
  } catch (...) {
    // Threads that could not be started leave their share to the others.
  }
  run();
  for (std::thread& t : pool) t.join();
}

kzrv::Layout layout_of(const std::int32_t* layout) {
  if (layout == nullptr) return kzrv::Layout::standard();
  kzrv::Layout l{};
  for (int q = 0; q < kzrv::quantity_count; ++q) l.position[q] = layout[q];
  return l;
}

bool read_options(const kzrv_certified_options* options, kzrv_certified_options& out) {
  kzrv_certified_default_options(&out);
  if (options == nullptr) return true;
  const std::int64_t size = options->size;
  if (size < static_cast<std::int64_t>(sizeof(std::int64_t)) ||
      size > static_cast<std::int64_t>(sizeof(kzrv_certified_options)))
    return false;
  auto within = [size](std::size_t offset, std::size_t bytes) {
    return static_cast<std::int64_t>(offset + bytes) <= size;
  };
  if (within(offsetof(kzrv_certified_options, max_intervals), sizeof out.max_intervals))
    out.max_intervals = options->max_intervals;
  if (within(offsetof(kzrv_certified_options, max_seconds), sizeof out.max_seconds))
    out.max_seconds = options->max_seconds;
  if (within(offsetof(kzrv_certified_options, threads), sizeof out.threads))
    out.threads = options->threads;
  return out.max_intervals >= 1 && out.max_seconds > 0.0 && std::isfinite(out.max_seconds) &&
         out.threads >= 0;
}

}  // namespace

KZRV_CERTIFIED_API void kzrv_certified_default_options(kzrv_certified_options* o) {
  if (o == nullptr) return;
  o->size = sizeof(kzrv_certified_options);
  o->max_intervals = 4000;
  o->max_seconds = 2.0;
  o->threads = 0;
}

KZRV_CERTIFIED_API const char* kzrv_certified_kind_name(std::int32_t kind) {
  return kzrv::item_kind_name(kind);
}

#define KZRV_ITEM_KIND(name, NAME, value, description)                  \
  static_assert(KZRV_CERTIFIED_##NAME == value, "kzrv_certified.h numbers the kinds as the table");
#include "model/tables/item_kinds.inc"
#undef KZRV_ITEM_KIND

KZRV_CERTIFIED_API std::int32_t kzrv_certified_rows(std::int64_t n, const double* psets,
                                                   const std::int32_t* layout,
                                                   const kzrv_certified_options* options,
                                                   std::int64_t first, kzrv_rows* rows) {
  kzrv_certified_options o;
  const kzrv::rows::Widths w{KZRV_CERTIFIED_BOUNDS_WIDTH, KZRV_CERTIFIED_INFO_WIDTH, 0};
  if (!read_options(options, o) || kzrv::rows::check(n, psets, first, rows, w) != 0)
    return KZRV_ERROR_ARGUMENT;
  const kzrv::Layout l = layout_of(layout);
  const kzrv::certified::Budget budget{o.max_intervals, o.max_seconds};
  const std::int64_t workers = kzrv::capi::thread_limit(o.threads);
  const auto scan = [&](std::int64_t j, const Place& at, std::int64_t room) noexcept {
    return scan_rows(psets + kzrv::pset_size * j, l, budget, at, room);
  };
  const auto run = [&](std::int64_t m, const auto& work) { parallel(m, workers, work); };
  // A round of two sets a thread: a set may take the whole budget, and a
  // round waits for its slowest.
  return kzrv::rows::write(n, first, 2 * workers, w, *rows, scan, run);
}
