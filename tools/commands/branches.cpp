// kzrv branches: every equilibrium of one set followed as one quantity
// moves, through kzrv_branches (pseudo-arclength continuation through the
// folds): its points, its folds or its branches as one table, the fields
// named and read as the library's schema says (KZRV_TABLE_BRANCH_*).  The
// library is called with room for a usual range, and once more, with room
// for all, when a count overflows it.
#include <fmt/core.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

// Room of the first call: a step is at most max_step of the unit range, so
// a range usually gives a few hundred points and a few folds and branches.
constexpr std::int64_t first_points = 4096, first_folds = 16, first_branches = 16;

// The outputs of kzrv_branches with room for some points, folds, branches.
struct Curves {
  // Rows that fit, in the order points, folds, branches; counts uses the same order.
  std::int64_t room[3] = {0, 0, 0};
  // Flat arrays, one record after another: a point has 5 values and 2 integers, a fold 2 and 2, a
  // branch 2 and 5.
  std::vector<double> point_values, fold_values, branch_values;
  std::vector<std::int32_t> point_info, fold_info, branch_info;
  std::int64_t counts[3] = {0, 0, 0};
  std::int32_t code = 0;

  void size(std::int64_t points, std::int64_t folds, std::int64_t branches) {
    room[0] = points, room[1] = folds, room[2] = branches;
    const auto n = [](std::int64_t k, std::int64_t per) { return static_cast<std::size_t>(k * per); };
    point_values.resize(n(points, KZRV_BRANCH_POINT_VALUES_WIDTH));
    point_info.resize(n(points, KZRV_BRANCH_POINT_INFO_WIDTH));
    fold_values.resize(n(folds, KZRV_BRANCH_FOLD_VALUES_WIDTH));
    fold_info.resize(n(folds, KZRV_BRANCH_FOLD_INFO_WIDTH));
    branch_values.resize(n(branches, KZRV_BRANCH_VALUES_WIDTH));
    branch_info.resize(n(branches, KZRV_BRANCH_INFO_WIDTH));
  }
  bool fits() const { return counts[0] <= room[0] && counts[1] <= room[1] && counts[2] <= room[2]; }
};

std::int32_t table_id(BranchTable t) {
  switch (t) {
    case BranchTable::points: return KZRV_TABLE_BRANCH_POINTS;
    case BranchTable::folds: return KZRV_TABLE_BRANCH_FOLDS;
    case BranchTable::branches: return KZRV_TABLE_BRANCHES;
  }
  return -1;
}

std::vector<kzrv_field> fields_of(BranchTable t) { return table_fields(table_id(t)); }

}  // namespace

// The set's row, then the table's fields, theta named after the quantity (kzrv.h).
std::vector<std::string> branches_column_names(BranchTable table, const std::string& q) {
  std::vector<std::string> out{"row"};
  for (const kzrv_field& f : fields_of(table)) {
    const std::string_view name = f.name;
    out.push_back(name.starts_with("theta") ? q + std::string(name.substr(5)) : std::string(name));
  }
  return out;
}

namespace {

std::vector<std::string> column_names(const Options& o) {
  return branches_column_names(o.table, kzrv_quantity_name(o.quantity));
}

class BranchesWork : public Work {
 public:
  explicit BranchesWork(const Options& o) : options_(o), fields_(fields_of(o.table)) {}

  // Nothing to size here: how many points, folds and branches there are is known only once compute
  // has called the library.
  void prepare(std::size_t, const Block&, std::size_t) override {}

  void compute(std::size_t, const Block& block, std::size_t, std::size_t) override {
    const Options& o = options_;
    curves_.size(first_points, first_folds, first_branches);
    for (int call = 0; call < 2; ++call) {
      Curves& c = curves_;
      c.code = kzrv_branches(block.psets.data(), nullptr, o.quantity, o.start, o.stop, &o.branch, c.room[0],
                             c.point_values.data(), c.point_info.data(), c.room[1], c.fold_values.data(),
                             c.fold_info.data(), c.room[2], c.branch_values.data(), c.branch_info.data(), c.counts);
      if (c.code < 0 && c.code != KZRV_ERROR_ARGUMENT)
        throw Failure{fmt::format("row {} is an invalid set at {} = {}: code {}, {}", block.first_row,
                                  kzrv_quantity_name(o.quantity), o.start, c.code, kzrv_code_meaning(c.code))};
      if (c.code != 0 && c.code != KZRV_BRANCHES_NO_START)
        throw Failure{fmt::format("libkzrv {} refused the branches ({})", kzrv_version_string(), c.code)};
      if (c.fits()) break;
      if (call == 1) throw Failure{"kzrv_branches: the counts changed between two calls"};
      c.size(std::max(c.counts[0], c.room[0]), std::max(c.counts[1], c.room[1]), std::max(c.counts[2], c.room[2]));
    }
    if (curves_.code == KZRV_BRANCHES_NO_START)
      note_to_stderr(fmt::format("kzrv: row {} has no equilibrium at {} = {}; its branches are those found later\n",
                                 block.first_row, kzrv_quantity_name(o.quantity), o.start));
  }

  void write(std::size_t, const Block& block, std::size_t, RowOut& out, const RowCells& cells) const override {
    const Curves& c = curves_;
    const double* values = c.point_values.data();
    const std::int32_t* info = c.point_info.data();
    std::int64_t n = c.counts[0], value_width = KZRV_BRANCH_POINT_VALUES_WIDTH,
                 info_width = KZRV_BRANCH_POINT_INFO_WIDTH;
    if (options_.table == BranchTable::folds) {
      values = c.fold_values.data(), info = c.fold_info.data(), n = c.counts[1];
      value_width = KZRV_BRANCH_FOLD_VALUES_WIDTH, info_width = KZRV_BRANCH_FOLD_INFO_WIDTH;
    } else if (options_.table == BranchTable::branches) {
      values = c.branch_values.data(), info = c.branch_info.data(), n = c.counts[2];
      value_width = KZRV_BRANCH_VALUES_WIDTH, info_width = KZRV_BRANCH_INFO_WIDTH;
    }
    for (std::int64_t i = 0; i < n; ++i) {
      const double* v = values + i * value_width;
      const std::int32_t* w = info + i * info_width;
      cells.carried(out, block, 0);
      out.integer(block.first_row);
      for (const kzrv_field& f : fields_) {
        switch (f.source) {
          case KZRV_SOURCE_VALUES: out.number(v[f.index]); break;
          case KZRV_SOURCE_INFO:
            if (f.kind == KZRV_FIELD_BOOLEAN)
              out.boolean(w[f.index] != 0);
            else
              out.integer(w[f.index]);
            break;
          case KZRV_SOURCE_POSITION: out.integer(i); break;
          case KZRV_SOURCE_BRANCH_STATUS: out.text(kzrv_branch_status_name(w[f.index])); break;
          case KZRV_SOURCE_BRANCH_ORIGIN: out.text(kzrv_branch_origin_name(w[f.index])); break;
          default:
            throw Failure{fmt::format("libkzrv {}: a branch field of an unknown source", kzrv_version_string())};
        }
      }
      out.end_row();
    }
  }

 private:
  const Options& options_;
  std::vector<kzrv_field> fields_;
  Curves curves_;  // the one set's: one block, one range
};

}  // namespace

int run_branches(const Options& options) {
  const std::vector<std::string> own = column_names(options);
  Input input(options, own);
  std::vector<std::string> names = input.carried_names();
  names.insert(names.end(), own.begin(), own.end());
  // Table -1 with no fields means no note column, even under skip_bad_rows. None is needed for a
  // single row, as a parse error in it throws before anything is computed.
  const Layout layout{RowFormat(options.format, names), -1, {}};
  BranchesWork work(options);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
