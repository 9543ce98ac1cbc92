// kzrv equilibria --certified: the items of the certified scan of each set
// (libkzrv_certified, in ball arithmetic), one row an item, through
// kzrv_equilibria_certified: room for a few items a set, and a second
// scan, with room for all, of only the sets that have more.
#include <fmt/core.h>

#include <limits>
#include <memory>
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "kzrv_certified.h"
#include "output/columns.hpp"
#include "text.hpp"

namespace kzrv_cli {

#ifdef KZRV_HAVE_CERTIFIED

namespace {

constexpr std::int64_t room = 4;  // items a set has room for in the first scan

// The items of some sets: a row of bounds and of info an item.
struct Items {
  std::vector<std::int64_t> counts;
  std::vector<double> bounds;
  std::vector<std::int32_t> info;
  void size(std::size_t sets, std::int64_t per_set) {
    const std::size_t items = sets * static_cast<std::size_t>(per_set);
    counts.resize(sets);
    bounds.resize(KZRV_CERTIFIED_BOUNDS_WIDTH * items);
    info.resize(KZRV_CERTIFIED_INFO_WIDTH * items);
  }
};

class CertifiedWork : public Work {
 public:
  CertifiedWork(const Options& o, const ColumnTable& t) : options_(o), fields_(t.fields) {
    for (const kzrv_field& f : fields_)
      if (f.source == KZRV_SOURCE_KIND) kind_index_ = f.index;
  }

  void prepare(std::size_t slot, const Block&, std::size_t n) override {
    first_[slot].size(n, room);
    more_[slot].clear();
    more_[slot].resize(n);
  }

  void compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) override {
    Items& first_scan = first_[slot];
    const std::size_t at = static_cast<std::size_t>(room) * first;
    scan(static_cast<std::int64_t>(last - first), &block.psets[n_quantities * first], room, &first_scan.counts[first],
         &first_scan.bounds[KZRV_CERTIFIED_BOUNDS_WIDTH * at], &first_scan.info[KZRV_CERTIFIED_INFO_WIDTH * at]);
    for (std::size_t j = first; j < last; ++j)
      if (first_scan.counts[j] > room) {
        more_[slot][j] = std::make_unique<Items>();
        Items& s = *more_[slot][j];
        s.size(1, first_scan.counts[j]);
        scan(1, &block.psets[n_quantities * j], first_scan.counts[j], s.counts.data(), s.bounds.data(),
             s.info.data());
      }
  }

  void write(std::size_t slot, const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    const bool again = more_[slot][i] != nullptr;
    const Items& s = again ? *more_[slot][i] : first_[slot];
    const std::size_t base = again ? 0 : static_cast<std::size_t>(room) * i;
    const std::int64_t count = first_[slot].counts[i];
    // A set without items (an invalid one: its code as count) has one row,
    // the library's slot 0 for it, without a kind.
    const std::int64_t items = count > 0 ? count : 0;
    for (std::int64_t k = 0; k < (items > 0 ? items : 1); ++k) {
      const std::size_t at = base + static_cast<std::size_t>(k);
      cells.carried(out, block, i);
      write_fields(out, fields_,
                   FieldSource{block.row_number(i), items, items > 0 ? k + 1 : 0,
                               &s.bounds[KZRV_CERTIFIED_BOUNDS_WIDTH * at], &s.info[KZRV_CERTIFIED_INFO_WIDTH * at],
                               nullptr, items > 0 ? 0 : kind_index_ + 1});
      cells.note(out, "");
      out.end_row();
    }
  }

 private:
  // The certified scan on one thread: a range is one thread's work.
  void scan(std::int64_t n, const double* psets, std::int64_t per_set, std::int64_t* counts, double* bounds,
            std::int32_t* info) const {
    kzrv_certified_options o = options_.certified_options;
    o.threads = 1;
    if (kzrv_equilibria_certified(n, psets, nullptr, &o, per_set, bounds, info, counts) != 0)
      throw Failure{fmt::format("libkzrv_certified {} refused the scan", kzrv_version_string())};
  }

  const Options& options_;
  const std::vector<kzrv_field>& fields_;
  std::int32_t kind_index_ = 0;  // info below it and the kind itself: missing in a row without items
  Items first_[slots];
  std::vector<std::unique_ptr<Items>> more_[slots];  // per set: its second scan, if it had one
};

}  // namespace

int run_certified(const Options& options) {
  const ColumnTable table = certified_columns(options.skip_bad_rows);
  CertifiedWork work(options, table);
  return for_each_block(options, table, work);
}

#else

int run_certified(const Options&) {
  throw Failure{"--certified: this kzrv was built without the certified scan (it needs Arb)", exit_usage};
}

#endif

}  // namespace kzrv_cli
