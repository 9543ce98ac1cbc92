// Every row of a table that varies per set, gathered through the library's
// resumable row calls (kzrv_equilibria_rows, kzrv_certified_rows) with
// buffers of a given capacity, grown to what a set needs when it asks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kzrv.h"

namespace kzrv::table_rows {

struct Rows {
  std::vector<std::int64_t> sets, counts, items;
  std::vector<double> values, sensitivities;
  std::vector<std::int32_t> info;
  std::int64_t calls = 0;     // the calls made
  std::int32_t refused = 0;   // the code of a call that returned neither 0 nor KZRV_NEED_ROOM
};

// call(first, rows) is one of the row calls on the sets from `first`.
using Call = std::function<std::int32_t(std::int64_t first, kzrv_rows* rows)>;

inline Rows gather(std::int64_t n, const Call& call, std::int64_t capacity, std::int64_t values_width,
                   bool sensitivities) {
  Rows all;
  std::vector<std::int64_t> sets, counts, items;
  std::vector<double> values, sens;
  std::vector<std::int32_t> info;
  auto size = [&](std::int64_t c) {
    const auto s = static_cast<std::size_t>(c);
    sets.resize(s), counts.resize(s), items.resize(s), values.resize(s * values_width);
    info.resize(s * KZRV_INFO_WIDTH), sens.resize(sensitivities ? s * KZRV_SENSITIVITIES_WIDTH : 0);
  };
  size(capacity);
  for (std::int64_t first = 0; first < n && all.calls < 100000;) {
    kzrv_rows r{capacity, sets.data(), counts.data(), items.data(), values.data(), info.data(),
                sensitivities ? sens.data() : nullptr, 0, 0, 0};
    ++all.calls;
    const std::int32_t code = call(first, &r);
    if (code == KZRV_NEED_ROOM) {
      capacity = r.needs;
      size(capacity);
      continue;
    }
    if (code != 0) {
      all.refused = code;
      break;
    }
    const auto got = static_cast<std::size_t>(r.rows);
    all.sets.insert(all.sets.end(), sets.begin(), sets.begin() + got);
    all.counts.insert(all.counts.end(), counts.begin(), counts.begin() + got);
    all.items.insert(all.items.end(), items.begin(), items.begin() + got);
    all.values.insert(all.values.end(), values.begin(), values.begin() + got * values_width);
    all.info.insert(all.info.end(), info.begin(), info.begin() + got * KZRV_INFO_WIDTH);
    if (sensitivities)
      all.sensitivities.insert(all.sensitivities.end(), sens.begin(), sens.begin() + got * KZRV_SENSITIVITIES_WIDTH);
    first += r.done;
  }
  return all;
}

}  // namespace kzrv::table_rows
