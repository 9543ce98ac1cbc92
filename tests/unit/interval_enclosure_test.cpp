// The float64 interval arithmetic and its enclosures of exp, Phi and the
// bivariate upper probability, against exact values.
//
// Rounding direction: each operation's interval must hold the exact
// result of its operands, which error-free transformations give as
// s + e (TwoSum; fma for products, quotients and roots), on operands whose
// exact results straddle a double.  A variant that rounds one end the
// wrong way, or not at all, fails the same check.
//
// Enclosures: the exact values (mpmath, 50 digits; tests/reference/
// gen_interval_enclosures.py) lie inside, tails included, and the widths
// are those the file heads state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "normal/bivariate_enclosure.hpp"
#include "normal/phi_enclosure.hpp"
#include "numeric/interval.hpp"

namespace {

using kzrv::interval::Interval;

// The exact result as s + e, s the rounded one: the interval holds it.
bool holds(Interval x, double s, double e) {
  if (e > 0.0) return x.lo <= s && x.hi > s;
  if (e < 0.0) return x.lo < s && x.hi >= s;
  return x.lo <= s && x.hi >= s;
}

struct Exact {
  double s, e;
};
Exact two_sum(double a, double b) {
  const double s = a + b, bb = s - a;
  return Exact{s, (a - (s - bb)) + (b - bb)};
}
Exact two_product(double a, double b) {
  const double p = a * b;
  return Exact{p, std::fma(a, b, -p)};
}
// a / b = q + r / b with r = a - q b exactly: the sign of the error is that of r / b.
Exact quotient(double a, double b) {
  const double q = a / b, r = std::fma(-q, b, a);
  return Exact{q, (r > 0.0) == (b > 0.0) ? (r == 0.0 ? 0.0 : 1.0) : -1.0};
}
Exact root(double a) {
  const double s = std::sqrt(a), r = std::fma(-s, s, a);
  return Exact{s, r};
}

struct Pair {
  double a, b;
};
// Operands whose sums, products and quotients are not doubles: ordinary,
// of very different size, at the subnormals, near overflow, negative.
constexpr Pair pairs[] = {{0.1, 0.2},         {1.0, 0x1p-60},   {3.0, -0x1.0000000000001p-54},
                          {0x1p-1070, 0.3},   {-0.7, 0.1},      {1e300, 1.7e8},
                          {0.1, -0.3},        {2.0 / 3.0, 3.0}, {-1e-310, 0.3}};

// The operations of an interval arithmetic, to be checked.
struct Arithmetic {
  Interval (*add)(Interval, Interval);
  Interval (*mul)(Interval, Interval);
  Interval (*div)(Interval, Interval);
  Interval (*sqrt)(Interval);
};

// Products and quotients whose exact value is not 0 but rounds to it
// (below the subnormals): the interval reaches past 0 on the value's side.
constexpr Pair tiny[] = {{0x1p-600, 0x1p-600}, {-0x1p-600, 0x1p-600}, {0x1p-700, -0x1p-500}};

// Every result holds the exact one, for every pair.
bool rounds_outward(const Arithmetic& op) {
  bool ok = true;
  for (const Pair& p : tiny) {
    const Interval a = Interval::point(p.a), b = Interval::point(p.b), inv = Interval::point(1.0 / p.b);
    const bool positive = (p.a > 0.0) == (p.b > 0.0);
    for (const Interval x : {op.mul(a, b), op.div(a, inv)})
      ok = ok && (positive ? x.hi > 0.0 && x.lo <= 0.0 : x.lo < 0.0 && x.hi >= 0.0);
  }
  for (const Pair& p : pairs) {
    const Interval a = Interval::point(p.a), b = Interval::point(p.b);
    const Exact s = two_sum(p.a, p.b), m = two_product(p.a, p.b), q = quotient(p.a, p.b);
    ok = ok && holds(op.add(a, b), s.s, s.e) && holds(op.mul(a, b), m.s, m.e) &&
         holds(op.div(a, b), q.s, q.e);
    if (p.a > 0.0) {
      const Exact r = root(p.a);
      ok = ok && holds(op.sqrt(a), r.s, r.e);
    }
  }
  return ok;
}

TEST(IntervalArithmetic, RoundsEveryOperationOutward) {
  using namespace kzrv::interval;
  const Arithmetic library{[](Interval x, Interval y) { return x + y; },
                           [](Interval x, Interval y) { return x * y; },
                           [](Interval x, Interval y) { return x / y; },
                           [](Interval x) { return kzrv::interval::sqrt(x); }};
  EXPECT_TRUE(rounds_outward(library));
  // Each pair's exact sum or product straddles a double: the check is not idle.
  for (const Pair& p : pairs)
    EXPECT_TRUE(two_sum(p.a, p.b).e != 0.0 || two_product(p.a, p.b).e != 0.0) << p.a << " " << p.b;
}

TEST(IntervalArithmetic, TheCheckCatchesAWrongDirection) {
  using namespace kzrv::interval;
  // Rounded to nearest only (what a compiler that dropped the steps
  // outward would leave), and the ends stepped the wrong way.
  const Arithmetic nearest{[](Interval x, Interval y) { return Interval{x.lo + y.lo, x.hi + y.hi}; },
                           [](Interval x, Interval y) { return Interval{x.lo * y.lo, x.hi * y.hi}; },
                           [](Interval x, Interval y) { return Interval{x.lo / y.lo, x.hi / y.hi}; },
                           [](Interval x) { return Interval{std::sqrt(x.lo), std::sqrt(x.hi)}; }};
  const Arithmetic swapped{[](Interval x, Interval y) { return Interval{up(x.lo + y.lo), down(x.hi + y.hi)}; },
                           [](Interval x, Interval y) { return Interval{up(x.lo * y.lo), down(x.hi * y.hi)}; },
                           [](Interval x, Interval y) { return Interval{up(x.lo / y.lo), down(x.hi / y.hi)}; },
                           [](Interval x) { return Interval{up(std::sqrt(x.lo)), down(std::sqrt(x.hi))}; }};
  EXPECT_FALSE(rounds_outward(nearest));
  EXPECT_FALSE(rounds_outward(swapped));
}

struct PointRow {
  double x, below, above;
};
const PointRow exp_rows[] = {
#include "reference/interval_exp_table.inc"
};
const PointRow phi_rows[] = {
#include "reference/interval_phi_table.inc"
};
struct BvnRow {
  double h, k, rho, below, above;
};
const BvnRow bvn_rows[] = {
#include "reference/interval_bvn_table.inc"
};

double relative_width(Interval e) { return (e.hi - e.lo) / e.lo; }

TEST(IntervalEnclosures, ExpHoldsTheExactValues) {
  for (const PointRow& r : exp_rows) {
    const Interval e = kzrv::interval::exp(Interval::point(r.x));
    EXPECT_LE(e.lo, r.below) << r.x;
    EXPECT_GE(e.hi, r.above) << r.x;
    if (r.below >= 0x1p-1000) {
      EXPECT_LE(relative_width(e), 0x1p-44) << r.x;
    }
  }
}

TEST(IntervalEnclosures, PhiHoldsTheExactValuesIntoTheTails) {
  for (const PointRow& r : phi_rows) {
    const Interval p = kzrv::interval::normal_cdf(Interval::point(r.x));
    EXPECT_LE(p.lo, r.below) << r.x;
    EXPECT_GE(p.hi, r.above) << r.x;
    // Relative to Phi however deep its lower tail (1 - Phi, as
    // normal_upper(-z), is the same enclosure).
    if (r.x >= -37.0) {
      EXPECT_LE(p.hi - p.lo, r.below * (r.x >= -8.0 ? 0x1p-45 : 0x1p-41)) << r.x;
    }
  }
  // Over an interval: the ends' enclosures (Phi is increasing).
  const Interval wide = kzrv::interval::normal_cdf(Interval{phi_rows[0].x, phi_rows[3].x});
  EXPECT_LE(wide.lo, std::fmin(phi_rows[0].below, phi_rows[3].below));
  EXPECT_GE(wide.hi, std::fmax(phi_rows[0].above, phi_rows[3].above));
}

TEST(IntervalEnclosures, BivariateHoldsTheExactValues) {
  for (const BvnRow& r : bvn_rows) {
    const Interval L = kzrv::interval::upper_probability(Interval::point(r.h), Interval::point(r.k),
                                                         Interval::point(r.rho));
    SCOPED_TRACE(testing::Message() << r.h << " " << r.k << " " << r.rho);
    EXPECT_LE(L.lo, r.below);
    EXPECT_GE(L.hi, r.above);
    // Tight where L is not small against exp(-(h^2 + k^2) / 4), the
    // series' truncation scale, at every correlation short of +-1.
    const double envelope = std::exp(-(r.h * r.h + r.k * r.k) / 4.0);
    if (r.below >= 1e-3 * envelope) {
      EXPECT_LE(relative_width(L), 1e-11);
    }
    // Towards +1, from the nearest perfect correlation, L = Q(max(h, k)) - R:
    // as wide as the roundings of that difference, some 2^-46 of Q(max(h, k)).
    if (r.rho > 0.6) {
      const double q = 0.5 * std::erfc(std::fmax(r.h, r.k) / std::sqrt(2.0));
      EXPECT_LE(L.hi - L.lo, 1e-13 * q);
    }
  }
  // Outside the regimes: not enclosed, not a wrong value.
  EXPECT_FALSE(kzrv::interval::upper_probability(Interval::point(0.1), Interval::point(0.2),
                                                 Interval{0.5, 0.999})
                   .finite());
  EXPECT_FALSE(kzrv::interval::upper_probability(Interval::point(0.1), Interval::point(0.2),
                                                 Interval{-0.999, -0.5})
                   .finite());
}

}  // namespace
