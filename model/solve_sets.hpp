// Many sets of a table, each solved as solve_set solves it.
#pragma once

#include <cstdint>

#include "model/solve_set.hpp"

namespace kzrv {

// Where solve_sets hands its rows: row(j, s) for set j, and the
// sensitivity_count doubles of set j at sensitivities(j) (null: none).
class SolutionSink {
 public:
  virtual void row(std::int64_t j, const SetSolution& s) noexcept = 0;
  virtual double* sensitivities(std::int64_t j) noexcept = 0;

 protected:
  ~SolutionSink() = default;
};

// The sets j in [first, last) at psets + pset_size j, each row as
// solve_set(set j, layout, options, no start, sensitivities(j)) gives it,
// bit for bit, handed to out in any order.  The refined method's bracket
// solves (those of the selections bracket, lowest and highest) run four at
// a time in step (model/refined_lanes.hpp), and the partials of the
// sensitivities at x* four at a time.
void solve_sets(std::int64_t first, std::int64_t last, const double* psets, const Layout& layout,
                const SolveOptions& options, SolutionSink& out) noexcept;

}  // namespace kzrv
