// kzrv solve: the equilibrium belief of each set, through kzrv_solve.
#include <fmt/core.h>

#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

class SolveWork : public Work {
 public:
  SolveWork(const Options& o, const ColumnTable& t) : options_(o), fields_(t.fields) {
    // Copied once here, so that compute can pass the same options for each range while the
    // caller's own stay unchanged.
    one_thread_ = options_.library;
    one_thread_.threads = 1;  // a range is one thread's work
  }

  // Sizes the arrays for n sets before compute takes addresses in them. Without the sensitivities
  // option that array is empty, so compute and write must pass null and not index it.
  void prepare(std::size_t slot, const Block&, std::size_t n) override {
    Results& r = results_[slot];
    r.values.resize(KZRV_VALUES_WIDTH * n);
    r.info.resize(KZRV_INFO_WIDTH * n);
    r.sensitivities.resize(options_.sensitivities ? KZRV_SENSITIVITIES_WIDTH * n : 0);
  }

  // Solves sets first to last - 1 in one call. Set j has its values from KZRV_VALUES_WIDTH * j on,
  // and its info and sensitivities likewise by their own widths, so separate ranges write to
  // separate elements and need no lock.
  void compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) override {
    Results& r = results_[slot];
    const std::int32_t rc =
        kzrv_solve(static_cast<std::int64_t>(last - first), &block.psets[n_quantities * first], nullptr, &one_thread_,
                   &r.values[KZRV_VALUES_WIDTH * first], &r.info[KZRV_INFO_WIDTH * first],
                   options_.sensitivities ? &r.sensitivities[KZRV_SENSITIVITIES_WIDTH * first] : nullptr);
    // A nonzero return ends the command with a Failure for the whole range; no single row is
    // marked.
    if (rc != 0) throw Failure{fmt::format("libkzrv {} refused the batch", kzrv_version_string())};
  }

  void write(std::size_t slot, const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    const Results& r = results_[slot];
    cells.carried(out, block, i);
    write_fields(out, fields_,
                 FieldSource{block.row_number(i), 0, 0, &r.values[KZRV_VALUES_WIDTH * i], &r.info[KZRV_INFO_WIDTH * i],
                             options_.sensitivities ? &r.sensitivities[KZRV_SENSITIVITIES_WIDTH * i] : nullptr});
    cells.note(out, "");
    out.end_row();
  }

 private:
  struct Results {
    std::vector<double> values, sensitivities;
    std::vector<std::int32_t> info;
  };
  const Options& options_;
  const std::vector<kzrv_field>& fields_;
  // One set of arrays per slot, so a block in one slot does not overwrite the results of another.
  Results results_[slots];
  kzrv_options one_thread_{};
};

}  // namespace

int run_solve(const Options& options) {
  const ColumnTable table = solve_columns(options.sensitivities, options.skip_bad_rows);
  SolveWork work(options, table);
  return for_each_block(options, table, work);
}

}  // namespace kzrv_cli
