// kzrv map: the map of one set in a plane of two quantities, through
// kzrv_map: its fold curves' points, their cusps, the curves or the region
// grid's cells as one table, the fields named and read as the library's
// schema gives them (KZRV_TABLE_MAP_*).  The library is called with room
// for a usual map, and once more, with room for all, when a count
// overflows it.
#include <fmt/core.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

// Room of the first call for the points, cusps and curves: a curve's step
// is at most max_step of the unit square, so a map usually has a few
// hundred points a curve and a few curves.  The cells are known.
constexpr std::int64_t first_points = 4096, first_cusps = 16, first_curves = 16;

// The doubles and int32s of an item of each table (kzrv.h).
constexpr int value_width[4] = {kzrv_map_point_width, 3, 2, 2};
constexpr int info_width[4] = {1, 1, kzrv_map_curve_width, 1};

std::int32_t table_id(MapTable t) {
  switch (t) {
    case MapTable::points: return KZRV_TABLE_MAP_POINTS;
    case MapTable::cusps: return KZRV_TABLE_MAP_CUSPS;
    case MapTable::curves: return KZRV_TABLE_MAP_CURVES;
    case MapTable::regions: return KZRV_TABLE_MAP_REGIONS;
  }
  return -1;
}

std::vector<kzrv_field> fields_of(MapTable t) { return table_fields(table_id(t)); }

// The outputs of kzrv_map, table by table, with the room of the call.
struct Map {
  std::int64_t room[4] = {0, 0, 0, 0};
  std::vector<double> values[4];
  std::vector<std::int32_t> info[4];
  std::int64_t counts[4] = {0, 0, 0, 0};
  double base[3] = {0.0, 0.0, 0.0};
  std::int32_t code = 0;

  void size(const std::int64_t (&r)[4]) {
    for (int t = 0; t < 4; ++t) {
      room[t] = r[t];
      values[t].resize(static_cast<std::size_t>(r[t] * value_width[t]));
      info[t].resize(static_cast<std::size_t>(r[t] * info_width[t]));
    }
  }
  bool fits() const {
    for (int t = 0; t < 4; ++t)
      if (counts[t] > room[t]) return false;
    return true;
  }
};

class MapWork : public Work {
 public:
  MapWork(const Options& o, std::vector<kzrv_field> fields) : options_(o), fields_(std::move(fields)) {}

  void prepare(std::size_t, const Block&, std::size_t) override {}

  void compute(std::size_t, const Block& block, std::size_t, std::size_t) override {
    const Options& o = options_;
    const std::int64_t cells = o.map.cells * o.map.cells;
    map_.size({first_points, first_cusps, first_curves, cells});
    for (int call = 0; call < 2; ++call) {
      Map& m = map_;
      m.code = kzrv_map(block.psets.data(), nullptr, o.x.quantity, o.x.from, o.x.to, o.y.quantity, o.y.from,
                        o.y.to, &o.map, m.room[0], m.values[0].data(), m.info[0].data(), m.room[1],
                        m.values[1].data(), m.info[1].data(), m.room[2], m.values[2].data(), m.info[2].data(),
                        m.room[3], m.values[3].data(), m.info[3].data(), m.counts, m.base);
      if (m.code < 0 && m.code != KZRV_ERROR_ARGUMENT)
        throw Failure{fmt::format("row {} is an invalid set: code {}, {}", block.first_row, m.code,
                                  kzrv_code_meaning(m.code))};
      if (m.code != 0 && m.code != KZRV_MAP_NO_BASE)
        throw Failure{fmt::format("libkzrv {} refused the map ({})", kzrv_version_string(), m.code)};
      if (m.fits()) break;
      if (call == 1) throw Failure{"kzrv_map: the counts changed between two calls"};
      m.size({std::max(m.counts[0], m.room[0]), std::max(m.counts[1], m.room[1]), std::max(m.counts[2], m.room[2]),
              std::max(m.counts[3], m.room[3])});
    }
    const Map& m = map_;
    const char* x = kzrv_quantity_name(o.x.quantity);
    const char* y = kzrv_quantity_name(o.y.quantity);
    if (m.code == KZRV_MAP_NO_BASE)
      note_to_stderr(fmt::format("kzrv: row {} is an invalid set at {} = {}, {} = {}; the map has no regions\n",
                                 block.first_row, x, m.base[0], y, m.base[1]));
    else if (m.counts[2] == 0)
      note_to_stderr(fmt::format("kzrv: row {} has no fold in the rectangle: one region, {} equilibri{}\n",
                                 block.first_row, m.base[2], m.base[2] == 1.0 ? "um" : "a"));
  }

  void write(std::size_t, const Block& block, std::size_t, RowOut& out, const RowCells& cells) const override {
    const int t = static_cast<int>(options_.map_table);
    const Map& m = map_;
    for (std::int64_t i = 0; i < m.counts[t]; ++i) {
      const double* values = &m.values[t][static_cast<std::size_t>(i * value_width[t])];
      const std::int32_t* info = &m.info[t][static_cast<std::size_t>(i * info_width[t])];
      cells.carried(out, block, 0);
      out.integer(block.first_row);
      for (const kzrv_field& f : fields_) {
        switch (f.source) {
          case KZRV_SOURCE_VALUES: out.number(values[f.index]); break;
          case KZRV_SOURCE_INFO: out.integer(info[f.index]); break;
          case KZRV_SOURCE_POSITION: out.integer(i); break;
          case KZRV_SOURCE_CURVE_END: out.text(kzrv_curve_end_name(info[f.index])); break;
          case KZRV_SOURCE_CURVE_ORIGIN: out.text(kzrv_curve_origin_name(info[f.index])); break;
          default: throw Failure{fmt::format("libkzrv {}: a map field of an unknown source", kzrv_version_string())};
        }
      }
      out.end_row();
    }
  }

 private:
  const Options& options_;
  std::vector<kzrv_field> fields_;
  Map map_;  // the one set's: one block
};

}  // namespace

int run_map(const Options& options) {
  std::vector<kzrv_field> fields = fields_of(options.map_table);
  std::vector<std::string> own{"row"};
  for (const kzrv_field& f : fields) own.emplace_back(f.name);
  Input input(options, own);
  std::vector<std::string> names = input.carried_names();
  names.insert(names.end(), own.begin(), own.end());
  const Layout layout{RowFormat(options.format, names), -1, {}};
  MapWork work(options, std::move(fields));
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
