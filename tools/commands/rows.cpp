#include "commands/rows.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "text.hpp"

namespace kzrv_cli {

void RowsWork::prepare(std::size_t slot, const Block&, std::size_t n) {
  ranges_[slot].clear();
  ranges_[slot].resize(n);
  places_[slot].assign(n, Place{});
}

void RowsWork::compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) {
  auto rows = std::make_unique<Rows>();
  Rows& r = *rows;
  const auto n = static_cast<std::int64_t>(last - first);
  const double* psets = &block.psets[n_quantities * first];
  std::int64_t used = 0;
  const auto room = [&](std::int64_t size) {
    const auto s = static_cast<std::size_t>(size);
    r.sets.resize(s);
    r.counts.resize(s);
    r.items.resize(s);
    r.values.resize(static_cast<std::size_t>(values_) * s);
    r.info.resize(KZRV_INFO_WIDTH * s);
    if (sensitivities_) r.sensitivities.resize(KZRV_SENSITIVITIES_WIDTH * s);
  };
  room(2 * n);
  for (std::int64_t done = 0; done < n;) {
    if (used == static_cast<std::int64_t>(r.sets.size())) room(2 * used);
    const auto u = static_cast<std::size_t>(used);
    kzrv_rows out{static_cast<std::int64_t>(r.sets.size()) - used,
                  r.sets.data() + u,
                  r.counts.data() + u,
                  r.items.data() + u,
                  r.values.data() + static_cast<std::size_t>(values_) * u,
                  r.info.data() + KZRV_INFO_WIDTH * u,
                  sensitivities_ ? r.sensitivities.data() + KZRV_SENSITIVITIES_WIDTH * u : nullptr,
                  0, 0, 0};
    const std::int32_t code = call_(n, psets, done, &out);
    if (code == KZRV_NEED_ROOM) {
      room(std::max(2 * static_cast<std::int64_t>(r.sets.size()), used + out.needs));
      continue;
    }
    if (code != 0) throw Failure{fmt::format("libkzrv {} refused the scan ({})", kzrv_version_string(), code)};
    used += out.rows;
    done += out.done;
  }
  for (std::int64_t k = 0; k < used; k += std::max<std::int64_t>(r.counts[static_cast<std::size_t>(k)], 1))
    places_[slot][first + static_cast<std::size_t>(r.sets[static_cast<std::size_t>(k)])] = Place{first, k};
  ranges_[slot][first] = std::move(rows);
}

void RowsWork::write(std::size_t slot, const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const {
  const Place& p = places_[slot][i];
  const Rows& r = *ranges_[slot][p.range];
  const std::int64_t count = r.counts[static_cast<std::size_t>(p.row)];
  for (std::int64_t k = p.row; k < p.row + std::max<std::int64_t>(count, 1); ++k) {
    const auto at = static_cast<std::size_t>(k);
    cells.carried(out, block, i);
    write_fields(out, fields_,
                 FieldSource{block.row_number(i), count, r.items[at], &r.values[static_cast<std::size_t>(values_) * at],
                             &r.info[KZRV_INFO_WIDTH * at],
                             sensitivities_ ? &r.sensitivities[KZRV_SENSITIVITIES_WIDTH * at] : nullptr});
    cells.note(out, "");
    out.end_row();
  }
}

}  // namespace kzrv_cli
