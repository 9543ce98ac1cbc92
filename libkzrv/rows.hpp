// The rows of a table whose rows vary per set (the roots of a scan, the
// items of a certified scan, and any later such table), written whole set
// by whole set into the caller's buffers (struct kzrv_rows): the one
// driver of that protocol, which libkzrv and the certified component use.
//
// A call is stateless: it starts at a given set and stops before the first
// set whose rows do not fit what is left, so a host resumes with the next
// set.  Sets are scanned a round at a time on threads, each with `room`
// rows of its own; a set with more is scanned again with room for all, as
// often as it takes (a scan bounded by wall time may find more the second
// time), so the rows a set gets and the count they carry always come from
// one scan.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "kzrv.h"
#include "libkzrv/common/arrays.hpp"

namespace kzrv::rows {

// The widths of a row in values, info and sensitivities (0: none).
struct Widths {
  std::int64_t values, info, sensitivities;
};

// Rows from some place on: row k's values at values + widths.values k, ...
struct Place {
  double* values;
  std::int32_t* info;
  double* sensitivities;  // null where the table has none or none are asked

  Place at(std::int64_t k, const Widths& w) const noexcept {
    return Place{values + w.values * k, info + w.info * k,
                 sensitivities == nullptr ? nullptr : sensitivities + w.sensitivities * k};
  }
};

// The rows of a set with `items` items: one each, or the one row of a set
// without (none found, or an invalid set).
constexpr std::int64_t rows_of(std::int64_t items) noexcept { return items > 0 ? items : 1; }

// The caller's kzrv_rows checked against n sets of psets (and their
// layout) from set `first`:
// 0, or KZRV_ERROR_ARGUMENT.  Sensitivities are refused where w has none.
inline std::int32_t check(std::int64_t n, const double* psets, const std::int32_t* layout,
                          std::int64_t first, const kzrv_rows* out, const Widths& w) noexcept {
  constexpr std::int64_t most = std::numeric_limits<std::ptrdiff_t>::max();
  if (out == nullptr || n < 0 || n > most / (KZRV_NQUANTITIES * 8) || first < 0 || first > n)
    return KZRV_ERROR_ARGUMENT;
  const std::int64_t c = out->capacity;
  const std::int64_t widest = std::max({std::int64_t{1}, w.values, w.info, w.sensitivities});
  if (c < 0 || c > most / (8 * widest)) return KZRV_ERROR_ARGUMENT;
  if (out->sensitivities != nullptr && w.sensitivities == 0) return KZRV_ERROR_ARGUMENT;
  if (n > first && psets == nullptr) return KZRV_ERROR_ARGUMENT;
  if (c > 0 && (out->sets == nullptr || out->counts == nullptr || out->items == nullptr ||
                out->values == nullptr || out->info == nullptr))
    return KZRV_ERROR_ARGUMENT;
  const capi::Span spans[] = {{out, static_cast<std::int64_t>(sizeof *out)},
                        {psets, n * KZRV_NQUANTITIES * 8},
                        capi::layout_span(layout),
                        {out->sets, 8 * c},
                        {out->counts, 8 * c},
                        {out->items, 8 * c},
                        {out->values, 8 * w.values * c},
                        {out->info, 4 * w.info * c},
                        {out->sensitivities, 8 * w.sensitivities * c}};
  return capi::overlap(spans) ? KZRV_ERROR_ARGUMENT : 0;
}

// Rows of sets, in working memory.
class Scratch {
 public:
  explicit Scratch(const Widths& w, bool sensitivities) : w_(w), sensitivities_(sensitivities) {}
  Place resize(std::int64_t rows) {
    const auto r = static_cast<std::size_t>(rows);
    values_.resize(r * static_cast<std::size_t>(w_.values));
    info_.resize(r * static_cast<std::size_t>(w_.info));
    if (sensitivities_) sens_.resize(r * static_cast<std::size_t>(w_.sensitivities));
    return Place{values_.data(), info_.data(), sensitivities_ ? sens_.data() : nullptr};
  }

 private:
  Widths w_;
  bool sensitivities_;
  std::vector<double> values_, sens_;
  std::vector<std::int32_t> info_;
};

// Copies `rows` rows of set j (of `items` items) from `from` to row r of out.
inline void copy(const Place& from, std::int64_t rows, std::int64_t j, std::int64_t items,
                 kzrv_rows& out, std::int64_t r, const Widths& w) noexcept {
  const Place to{out.values, out.info, out.sensitivities};
  const Place at = to.at(r, w);
  std::memcpy(at.values, from.values, static_cast<std::size_t>(8 * w.values * rows));
  std::memcpy(at.info, from.info, static_cast<std::size_t>(4 * w.info * rows));
  if (at.sensitivities != nullptr)
    std::memcpy(at.sensitivities, from.sensitivities,
                static_cast<std::size_t>(8 * w.sensitivities * rows));
  for (std::int64_t k = 0; k < rows; ++k) {
    out.sets[r + k] = j;
    out.counts[r + k] = items > 0 ? items : 0;
    out.items[r + k] = items > 0 ? k + 1 : 0;
  }
}

// The rows of sets first, first + 1, ... of n into out (already checked),
// whole sets while they fit.  scan(j, place, room) scans set j, writes
// the values, info and sensitivities of its first min(rows_of(items), room)
// rows at place (room >= 1) and returns its items (0 for none or an
// invalid set); it is called concurrently for different sets.
// parallel(m, work) calls work(a, b) for ranges covering 0..m-1 and
// returns when all are done.  `round` is the sets scanned at once.
// Returns 0, KZRV_NEED_ROOM (out.needs: the rows of set `first`, which
// alone do not fit out.capacity) or KZRV_ERROR_MEMORY.
template <class Scan, class Parallel>
std::int32_t write(std::int64_t n, std::int64_t first, std::int64_t round, const Widths& w,
                   kzrv_rows& out, const Scan& scan, const Parallel& parallel) noexcept {
  constexpr std::int64_t room = 2;  // rows a set has in its first scan (most have one or two)
  out.rows = out.done = out.needs = 0;
  const bool sens = out.sensitivities != nullptr;
  try {
    Scratch first_scan(w, sens), again(w, sens), once(w, sens);
    std::vector<std::int64_t> items, again_items, again_at;
    std::int64_t j = first, r = 0;
    while (j < n) {
      const std::int64_t left = out.capacity - r;
      if (left == 0 && r > 0) break;
      // Every set takes a row at least: never more sets than rows left.
      const std::int64_t m = std::min({n - j, std::max<std::int64_t>(round, 1),
                                       std::max<std::int64_t>(left, 1)});
      items.assign(static_cast<std::size_t>(m), 0);
      const Place slots = first_scan.resize(m * room);
      parallel(m, [&](std::int64_t a, std::int64_t b) {
        for (std::int64_t i = a; i < b; ++i)
          items[static_cast<std::size_t>(i)] = scan(j + i, slots.at(room * i, w), room);
      });
      // The sets that overflowed their slots and would fit: scanned again
      // on threads, each with room for what it had.
      again_at.assign(static_cast<std::size_t>(m), -1);
      std::vector<std::int64_t> overflowed;
      std::int64_t total = 0;
      for (std::int64_t i = 0, used = r; i < m; ++i) {
        const std::int64_t need = rows_of(items[static_cast<std::size_t>(i)]);
        if (used + need > out.capacity) break;
        used += need;
        if (need > room) {
          again_at[static_cast<std::size_t>(i)] = total;
          overflowed.push_back(i);
          total += need;
        }
      }
      again_items.assign(overflowed.size(), 0);
      const Place more = again.resize(total);
      parallel(static_cast<std::int64_t>(overflowed.size()), [&](std::int64_t a, std::int64_t b) {
        for (std::int64_t o = a; o < b; ++o) {
          const std::int64_t i = overflowed[static_cast<std::size_t>(o)];
          again_items[static_cast<std::size_t>(o)] =
              scan(j + i, more.at(again_at[static_cast<std::size_t>(i)], w),
                   rows_of(items[static_cast<std::size_t>(i)]));
        }
      });
      // Whole sets, in order, while they fit.
      for (std::int64_t i = 0, o = 0; i < m; ++i) {
        std::int64_t count = items[static_cast<std::size_t>(i)], had = room;
        Place from = slots.at(room * i, w);
        if (again_at[static_cast<std::size_t>(i)] >= 0) {
          had = rows_of(count);
          count = again_items[static_cast<std::size_t>(o++)];
          from = more.at(again_at[static_cast<std::size_t>(i)], w);
        }
        while (rows_of(count) > had && rows_of(count) <= out.capacity - r) {
          had = rows_of(count);
          from = once.resize(had);
          count = scan(j + i, from, had);
        }
        const std::int64_t need = rows_of(count);
        if (need > out.capacity - r || need > had) {
          if (r > 0) return 0;
          out.needs = need;
          return KZRV_NEED_ROOM;
        }
        copy(from, need, j + i, count, out, r, w);
        r += need;
        out.rows = r;
        ++out.done;
      }
      j += m;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return KZRV_ERROR_MEMORY;
  }
}

}  // namespace kzrv::rows
