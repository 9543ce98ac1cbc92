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

// The row of a set that failed validation with `code`: NaN values, no
// flags, the status invalid.
SetSolution invalid_set(std::int32_t code) noexcept;

// check_set(pset, layout), and for an admissible set
// report_equilibrium(resolve(pset, layout), tol); invalid_set otherwise.
SetSolution solve_set(const double* pset, const Layout& layout, double tol) noexcept;

}  // namespace kzrv
