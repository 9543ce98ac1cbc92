// f(t) = (a + b t) / sqrt(p(t)),  p(t) = c0 + 2 c1 t + c2 t^2 > 0, and its
// slope over an interval of t, in float64 interval arithmetic: the shape
// of a normal argument (a mean linear in t over the root of a variance
// quadratic in t).  Each result holds the exact value for every t of the
// interval and every point of the coefficients' enclosures.
#pragma once

#include "numeric/interval.hpp"

namespace kzrv::interval {

struct LinearOverRootQuadratic {
  Interval a, b, c0, c1, c2;
};

struct RatioRange {
  Interval f, df;  // whole where p is not proven positive over the interval
};

// f and f' over [t0, t1] (t0 <= t1).
RatioRange ratio_over(const LinearOverRootQuadratic& g, double t0, double t1) noexcept;

// p over [t0, t1].
Interval quadratic_over(const LinearOverRootQuadratic& g, double t0, double t1) noexcept;

}  // namespace kzrv::interval
