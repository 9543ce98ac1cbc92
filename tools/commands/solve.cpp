// kzrv solve: the equilibrium belief of each set, through kzrv_solve, or
// kzrv_solve_from for --select follow, whose start sets and their x* each
// row carries in the columns start_<quantity> and start_x.
#include <fmt/core.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "input/table.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

// Where the start of each row sits among the carried columns: the 14
// quantities in enum order, then x*.
struct StartColumns {
  std::array<std::size_t, n_quantities + 1> carried{};
};

StartColumns start_columns(const Input& input) {
  const std::vector<std::string> names = input.carried_names();
  StartColumns s;
  std::vector<std::string> missing;
  for (int q = 0; q <= n_quantities; ++q) {
    const std::string want = "start_" + (q < n_quantities ? quantity_names()[q] : std::string("x"));
    std::size_t at = names.size();
    for (std::size_t c = 0; c < names.size(); ++c)
      if (names[c] == want) at = c;
    if (at == names.size()) missing.push_back(want);
    s.carried[q] = at;
  }
  if (!missing.empty())
    throw Failure{fmt::format("--select follow: {} has no column {} (each row carries its start set and its x*)",
                              input.name(), missing.front()),
                  exit_usage};
  return s;
}

class SolveWork : public Work {
 public:
  SolveWork(const Options& o, const ColumnTable& t, std::size_t carried, const StartColumns* start)
      : options_(o), fields_(t.fields), carried_(carried), start_(start) {
    one_thread_ = options_.library;
    one_thread_.threads = 1;  // a range is one thread's work
  }

  void prepare(std::size_t slot, const Block&, std::size_t n) override {
    Results& r = results_[slot];
    r.values.resize(width_ * n);
    r.info.resize(KZRV_INFO_WIDTH * n);
    r.sensitivities.resize(options_.sensitivities ? KZRV_SENSITIVITIES_WIDTH * n : 0);
    if (start_ == nullptr) return;
    r.starts.resize(n_quantities * n);
    r.start_x.resize(n);
  }

  void compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) override {
    Results& r = results_[slot];
    const auto count = static_cast<std::int64_t>(last - first);
    double* sens = options_.sensitivities ? &r.sensitivities[KZRV_SENSITIVITIES_WIDTH * first] : nullptr;
    std::int32_t rc = 0;
    if (start_ == nullptr) {
      rc = kzrv_solve(count, &block.psets[n_quantities * first], nullptr, &one_thread_, &r.values[width_ * first],
                      &r.info[KZRV_INFO_WIDTH * first], sens);
    } else {
      read_starts(r, block, first, last);
      rc = kzrv_solve_from(count, &block.psets[n_quantities * first], nullptr, &one_thread_,
                           &r.starts[n_quantities * first], &r.start_x[first], &r.values[width_ * first],
                           &r.info[KZRV_INFO_WIDTH * first], sens);
    }
    if (rc != 0) throw Failure{fmt::format("libkzrv {} refused the batch", kzrv_version_string())};
  }

  void write(std::size_t slot, const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    const Results& r = results_[slot];
    cells.carried(out, block, i);
    write_fields(out, fields_,
                 FieldSource{block.row_number(i), 0, 0, &r.values[width_ * i], &r.info[KZRV_INFO_WIDTH * i],
                             options_.sensitivities ? &r.sensitivities[KZRV_SENSITIVITIES_WIDTH * i] : nullptr});
    cells.note(out, "");
    out.end_row();
  }

 private:
  struct Results {
    std::vector<double> values, sensitivities, starts, start_x;
    std::vector<std::int32_t> info;
  };

  // A start field that is not a number reads as NaN: the start set is then
  // invalid (code -9), or its x* no equilibrium (status lost).
  void read_starts(Results& r, const Block& block, std::size_t first, std::size_t last) const {
    std::string scratch;
    for (std::size_t i = first; i < last; ++i)
      for (int q = 0; q <= n_quantities; ++q) {
        const Field f = block.carried[carried_ * i + start_->carried[q]];
        double v = 0.0;
        if (!read_number(field_value(block.text, f, scratch), v)) v = std::numeric_limits<double>::quiet_NaN();
        (q < n_quantities ? r.starts[n_quantities * i + q] : r.start_x[i]) = v;
      }
  }

  const Options& options_;
  const std::vector<kzrv_field>& fields_;
  std::size_t carried_;
  const StartColumns* start_;
  // A set's values row: the solve table's, or the follow table's.
  std::size_t width_ = start_ == nullptr ? KZRV_VALUES_WIDTH : KZRV_FOLLOW_VALUES_WIDTH;
  // One set of arrays per slot, so a block in one slot does not overwrite the results of another.
  Results results_[slots];
  kzrv_options one_thread_{};
};

}  // namespace

int run_solve(const Options& options) {
  if (options.library.select != KZRV_SELECT_FOLLOW) {
    const ColumnTable table = solve_columns(options.sensitivities, options.skip_bad_rows);
    SolveWork work(options, table, 0, nullptr);
    return for_each_block(options, table, work);
  }
  const ColumnTable table = follow_columns(options.sensitivities, options.skip_bad_rows);
  Input input(options, reserved_names(table.table));
  const StartColumns start = start_columns(input);
  const Layout layout{RowFormat(options.format, column_names(input.carried_names(), table)), table.table,
                      table.fields};
  SolveWork work(options, table, input.header().carried.size(), &start);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
