// The equilibrium belief of one set: the root finder on the residual.
//
// The residual is defined on (0, 1]; at 0 it is NaN when party B never
// responds there (mvb < mcb) and party A then never acts (mva < msa).
// Then the search starts at the smallest normal double, 2^-1022, where
// pr is already Phi((mvb - mcb) / sd(v_B)) > 0, instead of at 0, which
// would make the root finder converge on 0 itself.  Otherwise it runs on
// [0, 1].  Either way the residual at 0 is evaluated once: it is the value
// the root finder's first evaluation receives.
//
// zeroin evaluates r at its lower end and then at 1 before anything else,
// and returns one of the points it evaluated: the last evaluations are
// kept, by the bits of their point, so the residual at the root is the one
// its evaluation gave (evaluated afresh only if it has dropped out).
#pragma once

#include "model/prepared_residual.hpp"

namespace kzrv {

// Where the search starts when r(0) is NaN: the smallest normal double.
inline constexpr double search_start_above_zero = 2.2250738585072014e-308;  // 2^-1022

struct RootSearch {
  double x;          // the root finder's answer
  Residual at;       // the residual at x
  double lo;         // the lower end searched: 0, or 2^-1022 when r(0) is NaN
  double r_lo, r1;   // r at the lower end and at 1
  bool nan_at_zero;  // r(0) is NaN
};

// zeroin(r, lo, 1, tol, tol) as described above.
RootSearch search_root(const PreparedResidual& residual, double tol) noexcept;

}  // namespace kzrv
