// Proofs about the roots of the residual r(x) = x - P(f | A acts) of one
// valid set over an interval of beliefs, in float64 interval arithmetic
// alone (model/residual_bounds.hpp): that there is none, or which simple
// roots there are.  Pure, allocation-free, reentrant.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/parameters.hpp"
#include "model/residual_bounds.hpp"

namespace kzrv {

// A root is held once its interval is at most 1e-12 wide and 2^-32 of the
// root, or its ends are adjacent doubles.
inline bool root_is_held(double lo, double hi) noexcept {
  if (std::nextafter(lo, 2.0) >= hi) return true;
  return hi - lo <= 1e-12 && hi - lo <= hi * 0x1p-32;
}

// Interval Newton on [a, b], where r' is proven of sign `slope` (-1 or 1).
struct NewtonOutcome {
  enum Status { none, simple, undecided } status;
  double lo, hi;  // simple: the root's interval; undecided: what is left
  bool proven;    // undecided with a root proven in [lo, hi], not yet held
  std::int64_t steps;
};
NewtonOutcome interval_newton(const ResidualBounds& r, double a, double b,
                              std::int64_t max_steps) noexcept;

// The roots of r on [a, b] (a = 0: on (0, b]; r(0) is the model's rule at
// belief 0, which this does not judge):
//   excluded   r has no root there;
//   roots      every root there is simple and held, count of them, the
//              first `room` written to lo[i], hi[i] in increasing order;
//   undecided  within max_intervals enclosures, the float enclosures could
//              not decide (a multiple root, a cluster, a regime they do not
//              enclose): nothing is proven, and count is the roots found.
struct Exclusion {
  enum Status { excluded, roots, undecided } status;
  std::int32_t count;
};
Exclusion exclude_roots(const Params& p, double a, double b, std::int64_t max_intervals,
                        double* lo, double* hi, std::int32_t room) noexcept;

}  // namespace kzrv
