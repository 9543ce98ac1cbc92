// kzrv check: the validation code of each set and its meaning.
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "parallel.hpp"

namespace kzrv_cli {

namespace {

class CheckWork : public Work {
 public:
  CheckWork(const Options& o, const ColumnTable& t) : options_(o), fields_(t.fields) {}

  void compute(const Block& block, std::size_t n) override {
    codes_.resize(n);
    // A validation is a few microseconds: threads take ranges of many sets.
    parallel_ranges(static_cast<std::int64_t>(n), options_.library.threads, 1024,
                    [&](std::int64_t first, std::int64_t last) {
                      const auto count = static_cast<std::int32_t>(last - first);
                      kzrv_validate_sets(&count, &block.psets[n_quantities * static_cast<std::size_t>(first)],
                                         nullptr, &codes_[static_cast<std::size_t>(first)]);
                    });
  }

  void write(const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    cells.carried(out, block, i);
    write_fields(out, fields_, FieldSource{block.row_number(i), 0, 0, nullptr, &codes_[i], nullptr});
    cells.note(out, "");
    out.end_row();
  }

 private:
  const Options& options_;
  const std::vector<kzrv_field>& fields_;
  std::vector<std::int32_t> codes_;
};

}  // namespace

int run_check(const Options& options) {
  Input input(options, reserved_names(KZRV_TABLE_CHECK));
  const ColumnTable table = check_columns(options.skip_bad_rows);
  const Layout layout{RowFormat(options.format, column_names(input.carried_names(), table)), table.table,
                      table.fields};
  CheckWork work(options, table);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
