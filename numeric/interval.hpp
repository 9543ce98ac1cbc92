// Closed intervals of doubles with outward rounding, in the rounding mode
// the program runs in (round to nearest), without switching modes.
//
// Every operation is computed once in floating point and its result moved
// one double outward (to the next double towards -inf for a lower end,
// +inf for an upper end).  A correctly rounded +, -, *, / or sqrt is within half an ulp
// of the exact value (at any magnitude: in the subnormals the spacing is
// 2^-1074 and the error at most 2^-1075), so the double next to it on the
// outer side bounds the exact result: the interval holds every exact
// result of its operands' points.  Products by powers of two and negation
// are exact (away from the subnormals, where the scale is widened too).
// Overflow goes to +-inf, which is still an enclosure; an operation whose
// result is not defined on the whole operand (division by an interval
// holding 0, sqrt of negatives) gives the whole line [-inf, inf], which
// callers read as "not enclosed" (finite() false).
//
// The bounds hold only if each operation is rounded once: no contraction
// of a * b + c into a fused multiply-add, no reassociation.  The tree
// builds with -ffp-contract=off and without -ffast-math, and the tests
// check the enclosures on values whose exact results straddle a double.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kzrv::interval {

// The next double above x (below, for down): the bits of a finite double
// as a sign and magnitude, stepped by one; +-inf and NaN stay.
[[gnu::always_inline]] constexpr double up(double x) noexcept {
  if (!(x < std::numeric_limits<double>::infinity())) return x;
  if (x == 0.0) return 0x1p-1074;
  const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>(x > 0.0 ? b + 1 : b - 1);
}
[[gnu::always_inline]] constexpr double down(double x) noexcept { return -up(-x); }

struct Interval {
  double lo, hi;

  static constexpr Interval point(double x) noexcept { return Interval{x, x}; }
  static constexpr Interval whole() noexcept {
    return Interval{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  }
  constexpr bool finite() const noexcept {
    return lo <= hi && lo > -std::numeric_limits<double>::infinity() &&
           hi < std::numeric_limits<double>::infinity();
  }
  constexpr bool positive() const noexcept { return lo > 0.0; }
  constexpr bool negative() const noexcept { return hi < 0.0; }
  constexpr bool holds_zero() const noexcept { return !(lo > 0.0) && !(hi < 0.0); }
  constexpr bool holds(double x) const noexcept { return lo <= x && x <= hi; }
  constexpr double width() const noexcept { return hi - lo; }
  // -1 or 1 when the interval lies strictly on one side of 0, else 2.
  constexpr int sign() const noexcept { return lo > 0.0 ? 1 : hi < 0.0 ? -1 : 2; }
};

// min and max of doubles that are not NaN (ends of intervals), inline.
inline double lesser(double a, double b) noexcept { return b < a ? b : a; }
inline double greater(double a, double b) noexcept { return b > a ? b : a; }

inline Interval hull(Interval a, Interval b) noexcept {
  return Interval{lesser(a.lo, b.lo), greater(a.hi, b.hi)};
}
// a n b; when empty (only possible if one of them is not an enclosure of
// the same value), a.
inline Interval meet(Interval a, Interval b) noexcept {
  const Interval m{greater(a.lo, b.lo), lesser(a.hi, b.hi)};
  return m.lo <= m.hi ? m : a;
}

inline Interval operator-(Interval a) noexcept { return Interval{-a.hi, -a.lo}; }

inline Interval operator+(Interval a, Interval b) noexcept {
  return Interval{down(a.lo + b.lo), up(a.hi + b.hi)};
}
inline Interval operator-(Interval a, Interval b) noexcept {
  return Interval{down(a.lo - b.hi), up(a.hi - b.lo)};
}

// The ends of a product or quotient x op y rounded to nearest as p, moved
// outward.  A zero p is exact only when x is 0 (or y, for a product);
// otherwise the exact result underflowed, and lies on the side of 0 that
// the signs give.
[[gnu::always_inline]] inline double outward_lo(double p, double x, double y,
                                                bool y_counts) noexcept {
  if (p != 0.0) return down(p);
  if (x == 0.0 || (y_counts && y == 0.0)) return 0.0;
  return (x > 0.0) == (y > 0.0) ? 0.0 : -0x1p-1074;
}
[[gnu::always_inline]] inline double outward_hi(double p, double x, double y,
                                                bool y_counts) noexcept {
  if (p != 0.0) return up(p);
  if (x == 0.0 || (y_counts && y == 0.0)) return 0.0;
  return (x > 0.0) == (y > 0.0) ? 0x1p-1074 : 0.0;
}

[[gnu::always_inline]] inline Interval operator*(Interval a, Interval b) noexcept {
  double lx, ly, hx, hy;  // the factors of the lower and upper ends
  if (a.lo >= 0.0 && b.lo >= 0.0) {
    lx = a.lo, ly = b.lo, hx = a.hi, hy = b.hi;
  } else if (a.hi <= 0.0 && b.hi <= 0.0) {
    lx = a.hi, ly = b.hi, hx = a.lo, hy = b.lo;
  } else if (a.lo >= 0.0 && b.hi <= 0.0) {
    lx = a.hi, ly = b.lo, hx = a.lo, hy = b.hi;
  } else if (a.hi <= 0.0 && b.lo >= 0.0) {
    lx = a.lo, ly = b.hi, hx = a.hi, hy = b.lo;
  } else {
    // An operand holds 0 inside: the four corner products.
    const double x[4] = {a.lo, a.lo, a.hi, a.hi}, y[4] = {b.lo, b.hi, b.lo, b.hi};
    int l = 0, h = 0;
    for (int i = 1; i < 4; ++i) {
      const double p = x[i] * y[i];
      if (p < x[l] * y[l] || p != p) l = i;
      if (p > x[h] * y[h] || p != p) h = i;
    }
    lx = x[l], ly = y[l], hx = x[h], hy = y[h];
  }
  const double lo = lx * ly, hi = hx * hy;
  // A 0 * inf corner (the infinite end a bound only, the points finite):
  // the product is unbounded but not NaN.
  if (lo != lo || hi != hi) return Interval::whole();
  return Interval{outward_lo(lo, lx, ly, true), outward_hi(hi, hx, hy, true)};
}

[[gnu::always_inline]] inline Interval operator/(Interval a, Interval b) noexcept {
  if (!(b.lo > 0.0) && !(b.hi < 0.0)) return Interval::whole();
  double lx, ly, hx, hy;
  if (b.lo > 0.0) {
    lx = a.lo, ly = a.lo >= 0.0 ? b.hi : b.lo;
    hx = a.hi, hy = a.hi >= 0.0 ? b.lo : b.hi;
  } else {
    lx = a.hi, ly = a.hi >= 0.0 ? b.hi : b.lo;
    hx = a.lo, hy = a.lo >= 0.0 ? b.lo : b.hi;
  }
  const double lo = lx / ly, hi = hx / hy;
  if (lo != lo || hi != hi) return Interval::whole();
  return Interval{outward_lo(lo, lx, ly, false), outward_hi(hi, hx, hy, false)};
}

inline Interval sqr(Interval a) noexcept {
  const double l = std::fabs(a.lo), h = std::fabs(a.hi);
  const double big = greater(l, h), small = (a.lo <= 0.0 && a.hi >= 0.0) ? 0.0 : lesser(l, h);
  const double s = small * small, b = big * big;
  // 0 below is a bound however small squares round; above, only an exact 0.
  return Interval{s == 0.0 ? 0.0 : down(s), b == 0.0 ? (big == 0.0 ? 0.0 : 0x1p-1074) : up(b)};
}

inline Interval sqrt(Interval a) noexcept {
  if (!(a.lo >= 0.0)) {
    if (!(a.hi >= 0.0)) return Interval::whole();
    a.lo = 0.0;  // callers pass a variance, >= 0 by construction, whose enclosure dips below
  }
  const double l = std::sqrt(a.lo), h = a.hi == a.lo ? l : std::sqrt(a.hi);
  return Interval{l == 0.0 ? 0.0 : down(l), up(h)};
}

// a 2^e, exact unless the result leaves the normal doubles (then the
// scaled end, which does not scale back, is moved outward).
inline Interval scale(Interval a, int e) noexcept {
  // A product by 2^e whose results are normal (or 0 from 0) is exact.
  if (e >= -1022 && e <= 1023) {
    const double f = std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
    const double l = a.lo * f, h = a.hi * f;
    auto exact = [](double x, double y) {
      return x == 0.0 ? y == 0.0 : std::fabs(y) >= std::numeric_limits<double>::min() &&
                                       std::fabs(y) <= std::numeric_limits<double>::max();
    };
    if (exact(a.lo, l) && exact(a.hi, h)) return Interval{l, h};
  }
  double l = std::ldexp(a.lo, e), h = std::ldexp(a.hi, e);
  if (std::ldexp(l, -e) != a.lo) l = down(l);
  if (std::ldexp(h, -e) != a.hi) h = up(h);
  return Interval{l, h};
}

inline Interval operator+(Interval a, double b) noexcept { return a + Interval::point(b); }
inline Interval operator-(Interval a, double b) noexcept { return a - Interval::point(b); }
inline Interval operator-(double a, Interval b) noexcept { return Interval::point(a) - b; }
inline Interval operator*(double a, Interval b) noexcept { return Interval::point(a) * b; }

// The part of a at or above 0 (a holds a value known to be >= 0).
inline Interval nonnegative(Interval a) noexcept {
  return Interval{greater(a.lo, 0.0), greater(a.hi, 0.0)};
}

}  // namespace kzrv::interval
