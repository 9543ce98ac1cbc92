// Infinite and overflowing limits of the bivariate upper probability
// L(h, k, r) = P(X > h, Y > k), shared by the bivariate methods, each
// with its own univariate tail P(X > z) (phid(-z) for bvn and bvnd, erfc
// for bivariate_rational).
//
// An infinite limit gives the limit value directly: +inf for either limit
// leaves no mass (0), -inf drops that variable (Phi(-k), Phi(-h), or 1 for
// both), whatever r is, since none of these depend on the correlation.  The
// quadrature formulas would meet inf - inf or 0 * inf there.  A NaN other
// limit stays NaN under -inf and is irrelevant under +inf.
//
// Finite limits beyond about 1e154 make h^2, hk or (h - k)^2 overflow, and
// the formulas can then meet inf - inf or 0 * inf.  Where that gives NaN, a
// limit beyond 37 in magnitude is taken as the infinity of its sign: moving
// it there changes the probability by at most P(X > h) or P(X <= h), below
// Phi(-37) ~ 5.7e-300, which is also where Phi itself becomes exactly 0 or
// 1.  Only results that would be NaN take this path; every other result is
// the formulas' own.
#pragma once

#include <cmath>

#include "normal/phid.hpp"

namespace kzrv::bivariate {

// L(h, k, r) when h or k is infinite, for any r, with upper(z) = P(X > z).
template <class Upper>
inline double infinite_limit(double h, double k, Upper upper) noexcept {
  if (h == HUGE_VAL || k == HUGE_VAL) return 0.0;
  if (h == -HUGE_VAL) return k == -HUGE_VAL ? 1.0 : upper(k);
  return upper(h);
}

// The same with P(X > z) = phid(-z).
inline double phid_upper(double z) noexcept { return phid(-z); }

inline double infinite_limit(double h, double k) noexcept {
  return infinite_limit(h, k, phid_upper);
}

// A limit whose tail mass is below Phi(-37), as the infinity of its sign.
inline double far(double z) noexcept {
  return z > phid_tail_cutoff ? HUGE_VAL : z < -phid_tail_cutoff ? -HUGE_VAL : z;
}

// v, the formulas' value at finite h and k, unless it is a NaN from the
// overflow of limits far out (not NaN themselves): then the value at the
// infinite limits.
template <class Upper>
inline double unless_overflowed(double v, double h, double k, Upper upper) noexcept {
  if (std::isnan(v) && !std::isnan(h) && !std::isnan(k)) [[unlikely]] {
    const double hf = far(h), kf = far(k);
    if (std::isinf(hf) || std::isinf(kf)) return infinite_limit(hf, kf, upper);
  }
  return v;
}

inline double unless_overflowed(double v, double h, double k) noexcept {
  return unless_overflowed(v, h, k, phid_upper);
}

}  // namespace kzrv::bivariate
