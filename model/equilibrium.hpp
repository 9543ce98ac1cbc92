// The equilibrium residual of the two-party model and the equilibrium
// belief of one parameter set.
#pragma once

#include "model/parameters.hpp"
#include "numeric/zeroin.hpp"

namespace kzrv {

// Residual output at belief x.
struct Residual {
  double residual;  // x - P(case f | A acts), A weighing by pr
  double pr;        // party B's response probability at x
  double pa;        // probability that A acts at weight pr
};

Residual equilibrium_residual(double x, const Params& p) noexcept;

// The equilibrium of one parameter set, as the batch solver reports it.
struct Equilibrium {
  double x;      // the root finder's answer on [0, 1]
  double pr;     // pr(x)
  double pa;     // pa at weight pr(x)
  double prior;  // P(w_A > a_A)
};

// x* = zeroin(residual, 0, 1, tol, tol), then the residual once more at x*.
// The set is not validated here.
Equilibrium solve_equilibrium(const Params& p, double tol) noexcept;

}  // namespace kzrv
