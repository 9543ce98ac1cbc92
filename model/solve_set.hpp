// One set of a batch, as every batch surface reports it: validated, then
// solved if it is admissible.
#pragma once

#include <cstdint>

#include "model/equilibria.hpp"
#include "model/parameters.hpp"

namespace kzrv {

struct SetSolution {
  std::int32_t code;         // check_set's code
  EquilibriumReport report;  // meaningful only for code 1; status invalid otherwise
};

// check_set(pset, layout), and for an admissible set
// report_equilibrium(resolve(pset, layout), tol).  An invalid set gets NaN
// values, no flags and the status invalid.
SetSolution solve_set(const double* pset, const Layout& layout, double tol) noexcept;

}  // namespace kzrv
