// kzrv branches: every equilibrium of one set followed as one quantity
// moves, through kzrv_branches (pseudo-arclength continuation through the
// folds): its points, its folds or its branches as one table.  The library
// is called with room for a usual range, and once more, with room for all,
// when a count overflows it.
#include <fmt/core.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "commands/commands.hpp"
#include "kzrv.h"
#include "text.hpp"

namespace kzrv_cli {

namespace {

// Room of the first call: a step is at most max_step of the unit range, so
// a range usually gives a few hundred points and a few folds and branches.
constexpr std::int64_t first_points = 4096, first_folds = 16, first_branches = 16;

// The outputs of kzrv_branches with room for some points, folds, branches.
struct Curves {
  std::int64_t room[3] = {0, 0, 0};
  std::vector<double> point_values, fold_values, branch_values;
  std::vector<std::int32_t> point_info, fold_info, branch_info;
  std::int64_t counts[3] = {0, 0, 0};
  std::int32_t code = 0;

  void size(std::int64_t points, std::int64_t folds, std::int64_t branches) {
    room[0] = points, room[1] = folds, room[2] = branches;
    const auto n = [](std::int64_t k, std::int64_t per) { return static_cast<std::size_t>(k * per); };
    point_values.resize(n(points, 5)), point_info.resize(n(points, 2));
    fold_values.resize(n(folds, 2)), fold_info.resize(n(folds, 2));
    branch_values.resize(n(branches, 2)), branch_info.resize(n(branches, 5));
  }
  bool fits() const { return counts[0] <= room[0] && counts[1] <= room[1] && counts[2] <= room[2]; }
};

}  // namespace

std::vector<std::string> branches_column_names(BranchTable table, const std::string& q) {
  switch (table) {
    case BranchTable::points: return {"row", q, "x", "pr", "pa", "dr_dx", "branch", "stable"};
    case BranchTable::folds: return {"row", q, "x", "branch", "next_branch"};
    case BranchTable::branches:
      return {"row", "branch", "status", "found", q + "_first", q + "_end", "first_point", "points", "previous"};
  }
  return {};
}

namespace {

std::vector<std::string> column_names(const Options& o) {
  return branches_column_names(o.table, kzrv_quantity_name(o.quantity));
}

class BranchesWork : public Work {
 public:
  explicit BranchesWork(const Options& o) : options_(o) {}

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
    const std::int64_t row = block.first_row;
    const auto at = [](std::int64_t i, std::int64_t per) { return static_cast<std::size_t>(per * i); };
    switch (options_.table) {
      case BranchTable::points:
        for (std::int64_t i = 0; i < c.counts[0]; ++i) {
          cells.carried(out, block, 0);
          out.integer(row);
          for (int k = 0; k < 5; ++k) out.number(c.point_values[at(i, 5) + k]);
          out.integer(c.point_info[at(i, 2)]);
          out.boolean(c.point_info[at(i, 2) + 1] != 0);
          out.end_row();
        }
        break;
      case BranchTable::folds:
        for (std::int64_t i = 0; i < c.counts[1]; ++i) {
          cells.carried(out, block, 0);
          out.integer(row);
          out.number(c.fold_values[at(i, 2)]);
          out.number(c.fold_values[at(i, 2) + 1]);
          out.integer(c.fold_info[at(i, 2)]);
          out.integer(c.fold_info[at(i, 2) + 1]);
          out.end_row();
        }
        break;
      case BranchTable::branches:
        for (std::int64_t i = 0; i < c.counts[2]; ++i) {
          const std::int32_t* info = &c.branch_info[at(i, 5)];
          cells.carried(out, block, 0);
          out.integer(row);
          out.integer(i);
          out.text(kzrv_branch_status_name(info[0]));
          out.text(kzrv_branch_origin_name(info[1]));
          out.number(c.branch_values[at(i, 2)]);
          out.number(c.branch_values[at(i, 2) + 1]);
          for (int k = 2; k < 5; ++k) out.integer(info[k]);
          out.end_row();
        }
        break;
    }
  }

 private:
  const Options& options_;
  Curves curves_;  // the one set's: one block, one range
};

}  // namespace

int run_branches(const Options& options) {
  const std::vector<std::string> own = column_names(options);
  Input input(options, own);
  std::vector<std::string> names = input.carried_names();
  names.insert(names.end(), own.begin(), own.end());
  const Layout layout{RowFormat(options.format, names), -1, {}};
  BranchesWork work(options);
  return for_each_block(options, input, layout, work);
}

}  // namespace kzrv_cli
