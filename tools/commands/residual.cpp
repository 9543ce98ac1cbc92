// kzrv residual: the residual, pr and pa of one set over evenly spaced
// beliefs in [0, 1], by the method of its solve (the refined one also
// gives the slope dr/dx), after the set's carried columns and its row.
#include <fmt/core.h>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "text.hpp"

namespace kzrv_cli {

namespace {

bool refined(const Options& o) { return o.library.method == KZRV_METHOD_REFINED; }

class ResidualWork : public Work {
 public:
  explicit ResidualWork(const Options& o) : options_(o) {}

  // Nothing to size: write computes each point as it prints it, so no results are kept between the
  // calls.
  void prepare(std::size_t, const Block&, std::size_t) override {}

  // The residual of an invalid set means nothing: the run ends with its
  // code and meaning, as every surface refuses it.
  void compute(std::size_t, const Block& block, std::size_t, std::size_t) override {
    const std::int32_t code = kzrv_validate(block.psets.data(), nullptr);
    if (code < 0)
      throw Failure{
          fmt::format("row {} is an invalid set: code {}, {}", block.first_row, code, kzrv_code_meaning(code))};
  }

  void write(std::size_t, const Block& block, std::size_t, RowOut& out, const RowCells& cells) const override {
    const double* set = block.psets.data();
    const std::int64_t points = options_.points;
    for (std::int64_t i = 0; i < points; ++i) {
      // i / (points - 1), the last exactly 1.
      const double x = i == points - 1 ? 1.0 : static_cast<double>(i) / static_cast<double>(points - 1);
      double pr = 0.0, pa = 0.0, dr_dx = 0.0;
      const double r = refined(options_) ? kzrv_residual_refined(x, set, nullptr, &pr, &pa, &dr_dx)
                                         : kzrv_residual(x, set, nullptr, &pr, &pa);
      cells.carried(out, block, 0);
      out.integer(block.first_row);
      out.number(x);
      out.number(r);
      out.number(pr);
      out.number(pa);
      if (refined(options_)) out.number(dr_dx);
      out.end_row();
    }
  }

 private:
  const Options& options_;
};

}  // namespace

std::vector<std::string> residual_column_names(bool with_slope) {
  std::vector<std::string> own = {"row", "x", "residual", "pr", "pa"};
  if (with_slope) own.push_back("dr_dx");
  return own;
}

int run_residual(const Options& options) {
  const std::vector<std::string> own = residual_column_names(refined(options));
  Input input(options, own);
  std::vector<std::string> names = input.carried_names();
  names.insert(names.end(), own.begin(), own.end());
  const Layout layout{RowFormat(options.format, names), -1, {}};
  ResidualWork work(options);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
