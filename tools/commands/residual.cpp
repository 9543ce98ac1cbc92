// kzrv residual: the residual, pr and pa of one set over evenly spaced
// beliefs in [0, 1].
#include <fmt/core.h>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "text.hpp"

namespace kzrv_cli {

namespace {

class ResidualWork : public Work {
 public:
  explicit ResidualWork(const Options& o) : options_(o) {}

  // Nothing to size: write computes each point as it prints it, so no results are kept between the
  // calls.
  void prepare(std::size_t, const Block&, std::size_t) override {}

  // Looks at the block's first set whatever range it is given. An invalid set brings a warning on
  // stderr and no failure, so its rows are still written.
  void compute(std::size_t, const Block& block, std::size_t, std::size_t) override {
    const std::int32_t code = kzrv_validate(block.psets.data(), nullptr);
    if (code < 0)
      note_to_stderr(fmt::format("kzrv: warning: row {} is an invalid set: code {}, {}\n", block.first_row, code,
                                 kzrv_code_meaning(code)));
  }

  void write(std::size_t, const Block& block, std::size_t, RowOut& out, const RowCells&) const override {
    const double* set = block.psets.data();
    const std::int64_t points = options_.points;
    for (std::int64_t i = 0; i < points; ++i) {
      // The last point is set to 1.0 outright, free of rounding. With 5 points x is 0, 0.25, 0.5,
      // 0.75 and 1; with a single point this branch also avoids dividing 0 by 0.
      const double x = i == points - 1 ? 1.0 : static_cast<double>(i) / static_cast<double>(points - 1);
      double pr = 0.0, pa = 0.0;
      const double r = kzrv_residual(x, set, nullptr, &pr, &pa);
      out.number(x);
      out.number(r);
      out.number(pr);
      out.number(pa);
      out.end_row();
    }
  }

 private:
  const Options& options_;
};

}  // namespace

int run_residual(const Options& options) {
  Input input(options, {});
  const Layout layout{RowFormat(options.format, {"x", "residual", "pr", "pa"}), -1, {}};
  ResidualWork work(options);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
