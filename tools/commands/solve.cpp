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
  SolveWork(const Options& o, const ColumnTable& t) : options_(o), fields_(t.fields) {}

  void prepare(const Block&, std::size_t n) override {
    results_.resize(5 * n);
    info_.resize(4 * n);
    sensitivities_.resize(options_.sensitivities ? 42 * n : 0);
    one_thread_ = options_.library;
    one_thread_.threads = 1;  // a range is one thread's work
  }

  void compute(const Block& block, std::size_t first, std::size_t last) override {
    const std::int32_t rc =
        kzrv_solve(static_cast<std::int64_t>(last - first), &block.psets[n_quantities * first], nullptr, &one_thread_,
                   &results_[5 * first], &info_[4 * first],
                   options_.sensitivities ? &sensitivities_[42 * first] : nullptr);
    if (rc != 0) throw Failure{fmt::format("libkzrv {} refused the batch", kzrv_version_string())};
  }

  void write(const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    cells.carried(out, block, i);
    write_fields(out, fields_, FieldSource{block.row_number(i), 0, 0, &results_[5 * i], &info_[4 * i],
                                           options_.sensitivities ? &sensitivities_[42 * i] : nullptr});
    cells.note(out, "");
    out.end_row();
  }

 private:
  const Options& options_;
  const std::vector<kzrv_field>& fields_;
  std::vector<double> results_, sensitivities_;
  std::vector<std::int32_t> info_;
  kzrv_options one_thread_{};
};

}  // namespace

int run_solve(const Options& options) {
  Input input(options, reserved_names(KZRV_TABLE_SOLVE));
  const ColumnTable table = solve_columns(options.sensitivities, options.skip_bad_rows);
  const Layout layout{RowFormat(options.format, column_names(input.carried_names(), table)), table.table,
                      table.fields};
  SolveWork work(options, table);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
