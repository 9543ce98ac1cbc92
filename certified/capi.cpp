// The C interface of the certified scan: arguments checked, sets validated
// by the core's check_set, the scan of each valid set, threads over sets.
//
// Sets are handed out one at a time through an atomic counter (their cost
// varies by orders of magnitude).  With more than one worker, each is a
// thread of its own that releases Arb's and FLINT's per-thread caches
// (constants, Gauss-Legendre nodes) when it ends; one worker is the calling
// thread, whose caches then serve its next calls.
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
#include "model/names.hpp"
#include "model/validate.hpp"

#define KZRV_CERTIFIED_API extern "C" __attribute__((visibility("default")))

namespace {

struct Job {
  const double* psets;
  kzrv::Layout layout;
  kzrv::certified::Budget budget;
  std::int64_t n, per_set;
  double* bounds;
  std::int32_t* info;
  std::int64_t* counts;
  std::atomic<std::int64_t> next{0};

  // Slot 0 of a set without items: NaN bounds, no kind, signs not known.
  void no_items(std::int64_t j, std::int32_t code) const {
    if (per_set < 1) return;
    const std::int64_t slot = j * per_set;
    bounds[KZRV_CERTIFIED_BOUNDS_WIDTH * slot] = bounds[KZRV_CERTIFIED_BOUNDS_WIDTH * slot + 1] =
        std::numeric_limits<double>::quiet_NaN();
    std::int32_t* f = info + KZRV_CERTIFIED_INFO_WIDTH * slot;
    f[0] = KZRV_CERTIFIED_NO_KIND;
    f[1] = f[2] = KZRV_CERTIFIED_SIGN_NOT_KNOWN;
    f[3] = code;
  }

  void one(std::int64_t j) const {
    const double* set = psets + j * kzrv::pset_size;
    const kzrv::CheckedSet checked = kzrv::check_set(set, layout);
    const std::int32_t code = checked.code;
    if (code != kzrv::valid_set) {
      counts[j] = code;
      no_items(j, code);
      return;
    }
    const std::vector<kzrv::certified::Item> items =
        kzrv::certified::certified_scan(checked.p, budget);
    const std::int64_t count = static_cast<std::int64_t>(items.size());
    counts[j] = count;
    if (count == 0) no_items(j, code);
    for (std::int64_t i = 0; i < std::min(count, per_set); ++i) {
      const kzrv::certified::Item& it = items[static_cast<std::size_t>(i)];
      const std::int64_t slot = j * per_set + i;
      bounds[KZRV_CERTIFIED_BOUNDS_WIDTH * slot] = it.lo;
      bounds[KZRV_CERTIFIED_BOUNDS_WIDTH * slot + 1] = it.hi;
      std::int32_t* f = info + KZRV_CERTIFIED_INFO_WIDTH * slot;
      f[0] = static_cast<std::int32_t>(it.kind);
      f[1] = it.sign_lo;
      f[2] = it.sign_hi;
      f[3] = code;
    }
  }

  void work() {
    for (;;) {
      const std::int64_t j = next.fetch_add(1, std::memory_order_relaxed);
      if (j >= n) break;
      one(j);
    }
  }
};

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
  if (within(offsetof(kzrv_certified_options, max_evaluations), sizeof out.max_evaluations))
    out.max_evaluations = options->max_evaluations;
  return out.max_intervals >= 1 && out.max_evaluations >= 1 && out.max_seconds >= 0.0 && std::isfinite(out.max_seconds) &&
         out.threads >= 0;
}

}  // namespace

KZRV_CERTIFIED_API void kzrv_certified_default_options(kzrv_certified_options* o) {
  if (o == nullptr) return;
  o->size = sizeof(kzrv_certified_options);
  o->max_intervals = 4000;
  o->max_seconds = 0.0;
  o->threads = 0;
  o->max_evaluations = 4000000;
}

KZRV_CERTIFIED_API const char* kzrv_certified_kind_name(std::int32_t kind) {
  return kzrv::item_kind_name(kind);
}

#define KZRV_ITEM_KIND(name, NAME, value, description)                  \
  static_assert(KZRV_CERTIFIED_##NAME == value, "kzrv_certified.h numbers the kinds as the table");
#include "model/tables/item_kinds.inc"
#undef KZRV_ITEM_KIND

KZRV_CERTIFIED_API std::int32_t kzrv_equilibria_certified(
    std::int64_t n, const double* psets, const std::int32_t* layout,
    const kzrv_certified_options* options, std::int64_t per_set, double* bounds,
    std::int32_t* info, std::int64_t* counts) {
  kzrv_certified_options o;
  if (n < 0 || per_set < 0 || !read_options(options, o)) return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || counts == nullptr) return KZRV_ERROR_ARGUMENT;
  if (per_set > 0 && (bounds == nullptr || info == nullptr)) return KZRV_ERROR_ARGUMENT;
  // Every array must be addressable: 14 n doubles, 4 per_set n int32_t.
  if (n > PTRDIFF_MAX / static_cast<std::int64_t>(kzrv::pset_size * sizeof(double)) ||
      per_set > PTRDIFF_MAX / 16 / n)
    return KZRV_ERROR_ARGUMENT;
  Job job{psets, layout_of(layout), {o.max_intervals, o.max_evaluations, o.max_seconds}, n, per_set,
          bounds, info, counts};
  const std::int64_t workers = std::min(kzrv::capi::thread_limit(o.threads), n);
  if (workers == 1) {
    job.work();
    return 0;
  }
  std::vector<std::thread> pool;
  try {
    for (std::int64_t t = 0; t < workers; ++t)
      pool.emplace_back([&job] {
        job.work();
        flint_cleanup();
      });
  } catch (...) {
    // Threads that could not be started leave their share to the others.
  }
  if (pool.empty()) job.work();
  for (std::thread& t : pool) t.join();
  return 0;
}
