// What a host needs to know about the equilibria of one parameter set
// beyond the batch solver's answer: whether that answer is a root, and
// every root on [0, 1].
#pragma once

#include <cstdint>

#include "model/equilibrium.hpp"
#include "model/parameters.hpp"

namespace kzrv {

// The batch solver's equilibrium with the residual around it.
struct EquilibriumReport {
  Equilibrium eq;     // exactly what solve_equilibrium gives
  double residual;    // r(x*)
  bool bracketed;     // r(0) and r(1) of strictly opposite signs
  bool nan_at_zero;   // r(0) is NaN (party A never acts at belief 0)
};

// solve_equilibrium(p, tol) and the residual at its root and at both ends,
// at the cost of solve_equilibrium alone.  The set is not validated here.
EquilibriumReport report_equilibrium(const Params& p, double tol) noexcept;

// Where the scan starts when r(0) is NaN: the smallest normal double.
inline constexpr double scan_start_above_zero = 2.2250738585072014e-308;  // 2^-1022

// Every root of r on [0, 1] found by a scan over the grid x_i = i / n,
// i = 0..n (n = intervals >= 1): a grid point where r is exactly 0 is a
// root, and every interval whose ends have strictly opposite signs is
// refined by zeroin(r, x_i, x_{i+1}, tol, tol).  An interval with a NaN
// end is not a sign change.  When r(0) is NaN the first point is
// scan_start_above_zero instead of 0.  Roots come in increasing order; the
// first min(count, capacity) are written to out, four doubles each (x,
// pr(x), pa(x), r(x)), and the number found is returned whatever the
// capacity.  The set is not validated here.
std::int64_t find_equilibria(const Params& p, double tol, std::int64_t intervals, double* out,
                             std::int64_t capacity) noexcept;

}  // namespace kzrv
