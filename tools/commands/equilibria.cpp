// kzrv equilibria: every equilibrium of each set, one row a root, through
// kzrv_equilibria_sets: one scan of each set with room for a few roots,
// and a second scan, with room for all, of the sets that have more.
#include <fmt/core.h>

#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "parallel.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::int64_t room = 4;  // roots a set has room for in the first scan

// The slots of some sets: values 5, info 4, sensitivities 42 a slot.
struct Slots {
  std::vector<std::int64_t> counts;
  std::vector<double> values, sensitivities;
  std::vector<std::int32_t> info;
  void size(std::size_t sets, std::int64_t per_set, bool sens) {
    const std::size_t slots = sets * static_cast<std::size_t>(per_set);
    counts.resize(sets);
    values.resize(5 * slots);
    info.resize(4 * slots);
    sensitivities.resize(sens ? 42 * slots : 0);
  }
};

class EquilibriaWork : public Work {
 public:
  EquilibriaWork(const Options& o, const ColumnTable& t) : options_(o), fields_(t.fields) {}

  void compute(const Block& block, std::size_t n) override {
    const bool sens = options_.sensitivities;
    first_.size(n, room, sens);
    scan(static_cast<std::int64_t>(n), block.psets.data(), room, first_, options_.library.threads);
    // The sets with more roots than room, each scanned again with room for all.
    overflow_.assign(n, -1);
    std::vector<std::size_t> again;
    for (std::size_t j = 0; j < n; ++j)
      if (first_.counts[j] > room) {
        overflow_[j] = static_cast<std::int64_t>(again.size());
        again.push_back(j);
      }
    more_.resize(again.size());
    parallel_ranges(static_cast<std::int64_t>(again.size()), options_.library.threads, 1,
                    [&](std::int64_t first, std::int64_t last) {
                      for (auto k = static_cast<std::size_t>(first); k < static_cast<std::size_t>(last); ++k) {
                        const std::size_t j = again[k];
                        more_[k].size(1, first_.counts[j], sens);
                        scan(1, &block.psets[n_quantities * j], first_.counts[j], more_[k], 1);
                      }
                    });
  }

  void write(const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    const bool in_first = overflow_[i] < 0;
    const Slots& s = in_first ? first_ : more_[static_cast<std::size_t>(overflow_[i])];
    const std::size_t set = in_first ? i : 0;
    const std::int64_t per_set = in_first ? room : first_.counts[i];
    const std::int64_t count = first_.counts[i];
    for (std::int64_t k = 0; k < (count > 0 ? count : 1); ++k) {
      const std::size_t slot = set * static_cast<std::size_t>(per_set) + static_cast<std::size_t>(k);
      cells.carried(out, block, i);
      write_fields(out, fields_, FieldSource{block.row_number(i), count, count > 0 ? k + 1 : 0, &s.values[5 * slot],
                                             &s.info[4 * slot],
                                             options_.sensitivities ? &s.sensitivities[42 * slot] : nullptr});
      cells.note(out, "");
      out.end_row();
    }
  }

 private:
  void scan(std::int64_t n, const double* psets, std::int64_t per_set, Slots& s, std::int32_t threads) const {
    kzrv_options o = options_.library;
    o.threads = threads;
    const std::int32_t rc = kzrv_equilibria_sets(n, psets, nullptr, &o, per_set, s.counts.data(), s.values.data(),
                                                 s.info.data(),
                                                 options_.sensitivities ? s.sensitivities.data() : nullptr);
    if (rc != 0) throw Failure{fmt::format("libkzrv {} refused the scan", kzrv_version_string())};
  }

  const Options& options_;
  const std::vector<kzrv_field>& fields_;
  Slots first_;
  std::vector<Slots> more_;
  std::vector<std::int64_t> overflow_;  // per set: its index in more_, or -1
};

}  // namespace

int run_equilibria(const Options& options) {
  Input input(options, reserved_names(KZRV_TABLE_EQUILIBRIA));
  const ColumnTable table = equilibria_columns(options.sensitivities, options.skip_bad_rows);
  const Layout layout{RowFormat(options.format, column_names(input.carried_names(), table)), table.table,
                      table.fields};
  EquilibriaWork work(options, table);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
