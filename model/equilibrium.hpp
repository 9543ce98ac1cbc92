// The equilibrium residual of the two-party model and the equilibrium
// belief of one parameter set.
#pragma once

#include "model/parameters.hpp"
#include "model/prepared_residual.hpp"

namespace kzrv {

// r(x) of the set p, with pr(x) and pa (prepared_residual.hpp).
Residual equilibrium_residual(double x, const Params& p) noexcept;

// The equilibrium of one parameter set, as the batch solver reports it.
struct Equilibrium {
  double x;      // the root finder's answer (root_search.hpp)
  double pr;     // pr(x)
  double pa;     // pa at weight pr(x)
  double prior;  // P(w_A > a_A)
};

// x* = zeroin(r, lo, 1, tol, tol), lo = 0, or 2^-1022 when r(0) is NaN,
// with the residual's outputs at x*.  The set is not validated here.
Equilibrium solve_equilibrium(const Params& p, double tol) noexcept;

}  // namespace kzrv
