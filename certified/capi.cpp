// The C interface of the certified scan: arguments checked by the rules of
// every entry point (the options by the one reader of sized structs, the
// arrays by the one overlap rule), sets validated by the core's check_set,
// the scan of each valid set on the threads every batch call uses, its rows
// written by libkzrv's row protocol (libkzrv/rows.hpp).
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
#include <string_view>
#include <type_traits>
#include <vector>

#include <flint/flint.h>

#include "certified/scan.hpp"
#include "kzrv_certified.h"
#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
#include "libkzrv/common/sized.hpp"
#include "libkzrv/fields.hpp"
#include "libkzrv/rows.hpp"
#include "model/names.hpp"
#include "model/validate.hpp"

#define KZRV_CERTIFIED_API extern "C" __attribute__((visibility("default")))

namespace {

using kzrv::rows::Place;
// A field's position in the rows of the certified table.
consteval std::int32_t position(std::string_view name) {
  return kzrv::fields::at(kzrv::fields::certified_fields, name);
}

// The certified scan of one set into its first min(rows, room) rows at
// `at`; its items (0 for none, or an invalid set).
std::int64_t scan_rows(const double* set, const kzrv::Layout& layout,
                       const kzrv::certified::Budget& budget, const Place& at,
                       std::int64_t room) {
  const kzrv::CheckedSet checked = kzrv::check_set(set, layout);
  const std::int32_t code = checked.code;
  std::vector<kzrv::certified::Item> items;
  if (code == kzrv::valid_set) items = kzrv::certified::certified_scan(checked.p, budget);
  const std::int64_t count = static_cast<std::int64_t>(items.size());
  for (std::int64_t i = 0; i < std::min(kzrv::rows::rows_of(count), room); ++i) {
    double* b = at.values + KZRV_CERTIFIED_BOUNDS_WIDTH * i;
    std::int32_t* f = at.info + KZRV_CERTIFIED_INFO_WIDTH * i;
    f[position("code")] = code;
    if (count == 0) {
      b[position("x_lower")] = b[position("x_upper")] = std::numeric_limits<double>::quiet_NaN();
      f[position("kind")] = KZRV_CERTIFIED_NO_KIND;
      f[position("sign_lower")] = f[position("sign_upper")] = KZRV_CERTIFIED_SIGN_NOT_KNOWN;
      break;
    }
    const kzrv::certified::Item& it = items[static_cast<std::size_t>(i)];
    b[position("x_lower")] = it.lo;
    b[position("x_upper")] = it.hi;
    f[position("kind")] = static_cast<std::int32_t>(it.kind);
    f[position("sign_lower")] = it.sign_lo;
    f[position("sign_upper")] = it.sign_hi;
  }
  return count;
}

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

KZRV_CERTIFIED_API std::int32_t kzrv_certified_rows(std::int64_t n, const double* psets,
                                                   const std::int32_t* layout,
                                                   const kzrv_certified_options* options,
                                                   std::int64_t first, kzrv_rows* rows) {
  kzrv_certified_options o;
  const kzrv::rows::Widths w{KZRV_CERTIFIED_BOUNDS_WIDTH, KZRV_CERTIFIED_INFO_WIDTH, 0};
  if (read_options(options, o) != nullptr ||
      kzrv::rows::check(n, psets, layout, first, rows, w) != 0)
    return KZRV_ERROR_ARGUMENT;
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const kzrv::certified::Budget budget{o.max_intervals, o.max_evaluations, o.max_seconds};
  const auto scan = [&](std::int64_t j, const Place& at, std::int64_t room) {
    return scan_rows(psets + kzrv::pset_size * j, l, budget, at, room);
  };
  // One set a chunk (their cost varies by orders of magnitude).
  const auto parallel = [&](std::int64_t m, const auto& work) {
    using Work = std::remove_cvref_t<decltype(work)>;
    kzrv::capi::run_chunks(
        m, o.threads,
        [](void* c, std::int64_t a, std::int64_t b) { (*static_cast<const Work*>(c))(a, b); },
        const_cast<void*>(static_cast<const void*>(&work)), 1, leave);
  };
  // A round of two sets a thread: a set may take its whole budget, and a
  // round waits for its slowest.
  return kzrv::rows::write(n, first, 2 * kzrv::capi::thread_limit(o.threads), w, *rows, scan,
                           parallel);
}
