// kzrv check: the validation code of each set and its meaning.
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "output/columns.hpp"

namespace kzrv_cli {

namespace {

class CheckWork : public Work {
 public:
  explicit CheckWork(const ColumnTable& t) : fields_(t.fields) {}

  void prepare(std::size_t slot, const Block&, std::size_t n) override { codes_[slot].resize(n); }

  // Fills one stretch of the codes that prepare has sized: a range of 100 to 150 reads psets from
  // n_quantities * 100 and writes codes 100 to 149, so ranges that do not overlap share no
  // element.
  void compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) override {
    const auto count = static_cast<std::int32_t>(last - first);
    kzrv_validate_sets(&count, &block.psets[n_quantities * first], nullptr, &codes_[slot][first]);
  }

  void write(std::size_t slot, const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override {
    cells.carried(out, block, i);
    // The code goes in as the set's info, one value wide; there are no values or sensitivities to
    // point at, hence the nulls.
    write_fields(out, fields_, FieldSource{block.row_number(i), 0, 0, nullptr, &codes_[slot][i], nullptr});
    cells.note(out, "");
    out.end_row();
  }

 private:
  // A reference into the caller's table, which has to outlive this object.
  const std::vector<kzrv_field>& fields_;
  std::vector<std::int32_t> codes_[slots];
};

}  // namespace

int run_check(const Options& options) {
  const ColumnTable table = check_columns(options.skip_bad_rows);
  CheckWork work(table);
  return for_each_block(options, table, work);
}

}  // namespace kzrv_cli
