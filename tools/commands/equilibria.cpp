// kzrv equilibria: every equilibrium of each set, one row a root, through
// kzrv_equilibria_sets: one scan of each set with room for a few roots,
// and a second scan, with room for all, of only the sets that have more.
#include <fmt/core.h>

#include <memory>
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::int64_t room = 4;  // roots a set has room for in the first scan

// The slots of some sets: a row of values, of info and of sensitivities a slot.
struct Slots {
  std::vector<std::int64_t> counts;
  std::vector<double> values, sensitivities;
  std::vector<std::int32_t> info;
  void size(std::size_t sets, std::int64_t per_set, bool sens) {
    const std::size_t slots = sets * static_cast<std::size_t>(per_set);
    counts.resize(sets);
    values.resize(KZRV_VALUES_WIDTH * slots);
    info.resize(KZRV_INFO_WIDTH * slots);
    sensitivities.resize(sens ? KZRV_SENSITIVITIES_WIDTH * slots : 0);
  }
};

class EquilibriaWork : public Work {
 public:
  EquilibriaWork(const Options& o, const ColumnTable& t) : options_(o), fields_(t.fields) {}

  void prepare(std::size_t slot, const Block&, std::size_t n) override {
    first_[slot].size(n, room, options_.sensitivities);
    more_[slot].clear();
    more_[slot].resize(n);
  }

  void compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) override {
    Slots& first_scan = first_[slot];
    std::vector<std::unique_ptr<Slots>>& more = more_[slot];
    const std::size_t at = static_cast<std::size_t>(room) * first;
    scan(static_cast<std::int64_t>(last - first), &block.psets[n_quantities * first], room,
         &first_scan.counts[first], &first_scan.values[KZRV_VALUES_WIDTH * at], &first_scan.info[KZRV_INFO_WIDTH * at],
         options_.sensitivities ? &first_scan.sensitivities[KZRV_SENSITIVITIES_WIDTH * at] : nullptr);
    // A set with more roots than room, scanned again with room for all.
    for (std::size_t j = first; j < last; ++j)
      if (first_scan.counts[j] > room) {
        more[j] = std::make_unique<Slots>();
        Slots& s = *more[j];
        s.size(1, first_scan.counts[j], options_.sensitivities);
        scan(1, &block.psets[n_quantities * j], first_scan.counts[j], s.counts.data(), s.values.data(),
             s.info.data(), options_.sensitivities ? s.sensitivities.data() : nullptr);
      }
  }

  void write(std::size_t slot, const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    const bool again = more_[slot][i] != nullptr;
    const Slots& s = again ? *more_[slot][i] : first_[slot];
    const std::size_t base = again ? 0 : static_cast<std::size_t>(room) * i;
    const std::int64_t count = first_[slot].counts[i];
    for (std::int64_t k = 0; k < (count > 0 ? count : 1); ++k) {
      const std::size_t at = base + static_cast<std::size_t>(k);
      cells.carried(out, block, i);
      write_fields(out, fields_,
                   FieldSource{block.row_number(i), count, count > 0 ? k + 1 : 0, &s.values[KZRV_VALUES_WIDTH * at],
                               &s.info[KZRV_INFO_WIDTH * at],
                               options_.sensitivities ? &s.sensitivities[KZRV_SENSITIVITIES_WIDTH * at] : nullptr});
      cells.note(out, "");
      out.end_row();
    }
  }

 private:
  // kzrv_equilibria_sets on one thread: a range is one thread's work.
  void scan(std::int64_t n, const double* psets, std::int64_t per_set, std::int64_t* counts, double* values,
            std::int32_t* info, double* sensitivities) const {
    kzrv_options o = options_.library;
    o.threads = 1;
    if (kzrv_equilibria_sets(n, psets, nullptr, &o, per_set, counts, values, info, sensitivities) != 0)
      throw Failure{fmt::format("libkzrv {} refused the scan", kzrv_version_string())};
  }

  const Options& options_;
  const std::vector<kzrv_field>& fields_;
  Slots first_[slots];
  std::vector<std::unique_ptr<Slots>> more_[slots];  // per set: its second scan, if it had one
};

}  // namespace

int run_equilibria(const Options& options) {
  if (options.certified) return run_certified(options);
  const ColumnTable table = equilibria_columns(options.sensitivities, options.skip_bad_rows);
  EquilibriaWork work(options, table);
  return for_each_block(options, table, work);
}

}  // namespace kzrv_cli
