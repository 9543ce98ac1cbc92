// One set of a batch solved by the refined method, as the batch surfaces
// report it, with its sensitivities.
#pragma once

#include "model/parameters.hpp"
#include "model/solve_set.hpp"

namespace kzrv {

// check_set(pset, layout), and for an admissible set solve_refined at tol.
// When sensitivities is not null, sensitivity_count doubles are written
// there (solve_sensitivities; NaN for an invalid set).
SetSolution solve_set_refined(const double* pset, const Layout& layout, double tol,
                              double* sensitivities) noexcept;

}  // namespace kzrv
