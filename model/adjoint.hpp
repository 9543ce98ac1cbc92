// The product of a cotangent with the derivatives of a solved equilibrium
// in the 14 quantities of its set (a vector-Jacobian product).
//
// An equilibrium x*(theta) solves R(x*, theta) = 0; pr* = pr(x*, theta)
// and pa* = pa(pr*, theta).  For a cotangent c = (c_x, c_pr, c_pa) on
// (x*, pr*, pa*) the product g = c_x dx*/dtheta + c_pr dpr*/dtheta +
// c_pa dpa*/dtheta is, folding the chain from the last output back,
//   cbar_pr = c_pr + c_pa pa_q                (pa through pr)
//   cbar_x  = c_x + cbar_pr pr_x              (pr through x)
//   lambda  = -cbar_x / R_x                   (the adjoint equation, a scalar)
//   g       = lambda R_theta + cbar_pr pr_theta + c_pa pa_theta,
// with the partials at fixed x (R_theta, pr_theta) and fixed pr
// (pa_theta) of RefinedResidual::partials.  It costs that one evaluation
// of the partials and 14 multiply-adds per term: the derivatives of x*,
// pr* and pa* themselves (3 x 14) are never formed.  Where x* is held at
// an end of the interval it does not move: lambda = 0.
//
// A root has a derivative when R_x is not 0.  Near a double root (a fold
// of the curve R = 0, where two equilibria meet) R ~ c + a (x - x0)^2 / 2
// has its roots at slopes +-sqrt(2 a c): a root whose |R_x| is below
// fold_slope = 2^-26 is, for a curvature a of order 1 and c within the
// residual's rounding (~1e-16), one that a change of the set in its last
// bits may remove.  Such a root, like a flat one (R_x = 0 or NaN), is a
// fold: its derivative is infinite or does not exist.
#pragma once

#include <cstdint>

#include "model/parameters.hpp"
#include "model/refined_residual.hpp"
#include "model/status.hpp"

namespace kzrv {

// What the derivative of a solved set is (enum kzrv_derivative).
enum class Derivative : std::int32_t {
  smooth = 0,    // a simple root: x* moves by the implicit function theorem
  held = 1,      // x* an end of the interval, held fixed; pr and pa move by their partials
  fold = 2,      // a root where |R_x| < fold_slope (a flat root among them): none
  jump = 3,      // the bracket closed on a discontinuity of R: none
  none = 4,      // no equilibrium: the set is invalid or R is NaN everywhere
  mismatch = 5,  // the solved row given is not this set's (its r(x*) is not R(x*))
};

// The outputs a cotangent weighs, in this order: x*, pr*, pa*.
inline constexpr int adjoint_outputs = 3;

inline constexpr double fold_slope = 1.4901161193847656e-08;  // 2^-26

// An equilibrium as a solve (or a scan) reported it.
struct SolvedRow {
  double x;          // x*
  double residual;   // R(x*) as the solve evaluated it
  Status status;
  bool nan_at_zero;  // R(0) is NaN: the interval's lower end is above 0
};

// The product g (quantity_count doubles, in the order of enum Quantity)
// of the cotangent (outputs doubles, 1 <= outputs <= adjoint_outputs, the
// first outputs of x*, pr*, pa*) at a solved row of an admissible set.
// x* is held fixed when the status is end or x* is 0, 1 or the interval's
// lower end.  g is NaN unless the result is smooth or held.
Derivative solved_vjp(const RefinedResidual& residual, const SolvedRow& row,
                      const double* cotangent, int outputs, double* g) noexcept;

// The same at x with the point the solve evaluated there (`known`, may be
// null) and x_fixed known: for the status root or end.
Derivative equilibrium_vjp(const RefinedResidual& residual, double x, bool x_fixed,
                           const double* cotangent, int outputs, double* g,
                           const RefinedPoint* known = nullptr,
                           const double* expected_residual = nullptr) noexcept;

}  // namespace kzrv
