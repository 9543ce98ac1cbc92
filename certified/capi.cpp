// The C interface of the certified scan: arguments checked by the rules of
// every entry point (the options by the one reader of sized structs, the
// arrays by the one overlap rule), sets validated by the core's check_set,
// the scan of each valid set on the threads every batch call uses.
//
// Sets are handed out one at a time (their cost varies by orders of
// magnitude).  Arb's and FLINT's per-thread caches (constants,
// Gauss-Legendre nodes) stay with the pool's threads and the caller's,
// serving their next calls; a thread started for one call alone releases
// its caches when it ends.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <flint/flint.h>

#include "certified/scan.hpp"
#include "kzrv_certified.h"
#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
#include "libkzrv/common/sized.hpp"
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

};

// The caller's options over the defaults: the words of the first problem
// (kzrv_certified_options_problem), or nullptr.
const char* read_options(const kzrv_certified_options* options,
                         kzrv_certified_options& out) noexcept {
  kzrv_certified_default_options(&out);
  if (!kzrv::capi::read_sized(options, out, &kzrv_certified_options::max_intervals,
                              &kzrv_certified_options::max_seconds,
                              &kzrv_certified_options::threads,
                              &kzrv_certified_options::max_evaluations))
    return kzrv::capi::unknown_size;
  if (out.max_intervals < 1) return "max_intervals must be >= 1";
  if (!(std::isfinite(out.max_seconds) && out.max_seconds >= 0.0))
    return "max_seconds must be a finite number >= 0 (0: no time limit)";
  if (out.threads < 0) return "threads must be >= 0";
  if (out.max_evaluations < 1) return "max_evaluations must be >= 1";
  return nullptr;
}

void leave() noexcept { flint_cleanup(); }

}  // namespace

KZRV_CERTIFIED_API void kzrv_certified_default_options(kzrv_certified_options* o) {
  if (o == nullptr) return;
  o->size = sizeof(kzrv_certified_options);
  o->max_intervals = 4000;
  o->max_seconds = 0.0;
  o->threads = 0;
  o->max_evaluations = 4000000;
}

KZRV_CERTIFIED_API const char* kzrv_certified_options_problem(
    const kzrv_certified_options* options) {
  kzrv_certified_options o;
  return read_options(options, o);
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
  if (n < 0 || per_set < 0 || read_options(options, o) != nullptr) return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || counts == nullptr) return KZRV_ERROR_ARGUMENT;
  if (per_set > 0 && (bounds == nullptr || info == nullptr)) return KZRV_ERROR_ARGUMENT;
  // Every array must be addressable: 14 n doubles, 4 per_set n int32_t.
  if (n > kzrv::capi::max_items(kzrv::pset_size * sizeof(double)) ||
      per_set > kzrv::capi::max_items(16) / n)
    return KZRV_ERROR_ARGUMENT;
  const std::int64_t slots = n * per_set;
  const kzrv::capi::Span spans[] = {
      {psets, n * kzrv::pset_size * static_cast<std::int64_t>(sizeof(double))},
      kzrv::capi::layout_span(layout),
      {counts, n * static_cast<std::int64_t>(sizeof(std::int64_t))},
      {bounds, slots * KZRV_CERTIFIED_BOUNDS_WIDTH * static_cast<std::int64_t>(sizeof(double))},
      {info, slots * KZRV_CERTIFIED_INFO_WIDTH * static_cast<std::int64_t>(sizeof(std::int32_t))}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;
  Job job{psets, kzrv::capi::layout_of(layout), {o.max_intervals, o.max_evaluations, o.max_seconds},
          n, per_set, bounds, info, counts};
  kzrv::capi::run_chunks(
      n, o.threads,
      [](void* c, std::int64_t first, std::int64_t last) {
        for (std::int64_t j = first; j < last; ++j) static_cast<const Job*>(c)->one(j);
      },
      &job, 1, leave);
  return 0;
}
