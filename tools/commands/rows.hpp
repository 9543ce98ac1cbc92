// The commands whose table has a varying number of rows a set (the
// equilibria, the certified items): each range of sets goes to one of the
// library's row calls (kzrv_equilibria_rows, kzrv_certified_rows) until
// every set of it is written, and each set's rows are written out as the
// library laid them out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "blocks.hpp"
#include "kzrv.h"
#include "output/columns.hpp"

namespace kzrv_cli {

// One of the library's row calls on n sets from `first`, one thread.
using RowCall = std::function<std::int32_t(std::int64_t n, const double* psets, std::int64_t first, kzrv_rows* rows)>;

// The library's row call f(n, psets, layout, options, first, rows) with
// these options, on the caller's thread (a range is one thread's work).
template <class O>
RowCall one_thread(O options, std::int32_t (*f)(std::int64_t, const double*, const std::int32_t*, const O*,
                                                std::int64_t, kzrv_rows*)) {
  options.threads = 1;
  return [options, f](std::int64_t n, const double* psets, std::int64_t first, kzrv_rows* rows) {
    return f(n, psets, nullptr, &options, first, rows);
  };
}

class RowsWork : public Work {
 public:
  // values and info: the widths of a row; sensitivities too when asked.
  RowsWork(const ColumnTable& t, RowCall call, std::int64_t values, bool sensitivities)
      : fields_(t.fields), call_(std::move(call)), values_(values), sensitivities_(sensitivities) {}

  void prepare(std::size_t slot, const Block&, std::size_t n) override;
  void compute(std::size_t slot, const Block& block, std::size_t first, std::size_t last) override;
  void write(std::size_t slot, const Block& block, std::size_t i, RowOut& out, const RowCells& cells) const override;

 private:
  // The rows of one range of sets, in the library's order.
  struct Rows {
    std::vector<std::int64_t> sets, counts, items;
    std::vector<double> values, sensitivities;
    std::vector<std::int32_t> info;
  };
  // Where set i's rows are: its range's Rows and its first row there.
  struct Place {
    std::size_t range = 0;
    std::int64_t row = 0;
  };

  const std::vector<kzrv_field>& fields_;
  RowCall call_;
  std::int64_t values_;
  bool sensitivities_;
  std::vector<std::unique_ptr<Rows>> ranges_[slots];  // by the range's first set
  std::vector<Place> places_[slots];                  // by set
};

}  // namespace kzrv_cli
