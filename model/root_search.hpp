// The equilibrium belief of one set: the root finder on the residual.
//
// The root finder runs on the search interval [lo, 1] of
// model/search_interval.hpp: lo = 0, or 2^-1022 when r(0) is NaN, or the
// first belief where r is a number.  The residual at lo, already
// evaluated there, is the value the root finder's first evaluation
// receives.
//
// zeroin evaluates r at its lower end and then at 1 before anything else,
// and returns one of the points it evaluated: the last evaluations are
// kept, by the bits of their point, so the residual at the root is the one
// its evaluation gave (evaluated afresh only if it has dropped out).
#pragma once

#include "model/prepared_residual.hpp"
#include "model/report.hpp"
#include "model/search_interval.hpp"

namespace kzrv {

struct RootSearch {
  double x;          // the root finder's answer
  Residual at;       // the residual at x
  double lo;         // the lower end searched
  double r_lo, r1;   // r at the lower end and at 1
  bool nan_at_zero;  // r(0) is NaN
  bool defined;      // r is a number at lo (else r is NaN on the whole interval)
};

// zeroin(r, lo, 1, tol, tol) as described above.
RootSearch search_root(const PreparedResidual& residual, double tol) noexcept;

// The legacy solve of a resolved set, reported (report_search): x* as
// solve_equilibrium gives it, at the cost of solve_equilibrium and one
// evaluation of the model's slope dr/dx at x* (model_slope).  The set is
// not validated here.
EquilibriumReport report_equilibrium(const Params& p, double tol) noexcept;

// report_equilibrium's answer without its status: the same x*, pr, pa,
// prior, r(x*), bracket and nan_at_zero, bit for bit, without the model's
// slope at x* that only the status and dr/dx need (an eighth of the
// solve): for a caller that writes neither.
SearchAnswer answer_equilibrium(const Params& p, double tol) noexcept;

}  // namespace kzrv
