#include "numeric/zeroin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double rel_floor = 4.440892098500626e-16;  // 2^-51

// Runs zeroin on f and records every point it evaluates, in order.  After
// `cap` evaluations the function answers an exact 0, which ends any
// iteration at once: a run that reaches the cap would otherwise not stop.
struct Trace {
  std::vector<double> xs, fs;
  double result;
  static constexpr std::size_t cap = 20000;

  Trace(const std::function<double(double)>& f, double ax, double bx, double abstol, double reltol) {
    result = kzrv::zeroin(
        [&](double x) {
          const double y = xs.size() >= cap ? 0.0 : f(x);
          xs.push_back(x);
          fs.push_back(y);
          return y;
        },
        ax, bx, abstol, reltol);
  }
  bool capped() const { return xs.size() > cap; }
  double f_at(double x) const {
    for (std::size_t i = 0; i < xs.size(); ++i)
      if (xs[i] == x) return fs[i];
    return nan;
  }
  bool evaluated(double x) const { return std::find(xs.begin(), xs.end(), x) != xs.end(); }
};

// The stopping tolerance the routine uses for a bracket [b, c].
double tol1(double b, double c, double abstol, double reltol) {
  const double ta = abstol >= 0.0 ? 0.5 * abstol : 0.0;
  const double tr = std::max(0.5 * reltol, rel_floor);
  return tr * std::max(std::fabs(b), std::fabs(c)) + ta;
}

// At a tolerance exit, some evaluated point c has a value of the opposite
// sign and lies within 2 tol1 of the result (or f is exactly 0 there).
bool bracketed_at_exit(const Trace& run, double abstol, double reltol) {
  const double b = run.result, fb = run.f_at(b);
  if (fb == 0.0) return true;
  for (std::size_t i = 0; i < run.xs.size(); ++i) {
    const double c = run.xs[i], fc = run.fs[i];
    if (((fb > 0 && fc < 0) || (fb < 0 && fc > 0)) &&
        std::fabs(c - b) <= 2.0 * tol1(b, c, abstol, reltol))
      return true;
  }
  return false;
}

struct RootCase {
  const char* name;
  std::function<double(double)> f;
  double ax, bx, root;
  bool simple = true;  // a simple root: f' != 0 there
};

const std::vector<RootCase>& root_cases() {
  static const std::vector<RootCase> cases = {
      {"x^2 - 2", [](double x) { return x * x - 2.0; }, 0.0, 2.0, 1.4142135623730951},
      {"x^2 - 2, ends reversed", [](double x) { return x * x - 2.0; }, 2.0, 0.0, 1.4142135623730951},
      {"x^3 - 2x - 5", [](double x) { return x * x * x - 2.0 * x - 5.0; }, 2.0, 3.0, 2.0945514815423265},
      {"exp(x) - 2", [](double x) { return std::exp(x) - 2.0; }, 0.0, 1.0, 0.6931471805599453},
      {"cos(x) - x", [](double x) { return std::cos(x) - x; }, 0.0, 1.0, 0.7390851332151607},
      {"(x - 1)^3, triple root", [](double x) { return (x - 1.0) * (x - 1.0) * (x - 1.0); }, 0.0, 3.0, 1.0, false},
      {"x^9 at 0", [](double x) { return std::pow(x, 9.0); }, -1.0, 4.0, 0.0, false},
      {"exp(-x) - 1e-8, flat far end", [](double x) { return std::exp(-x) - 1e-8; }, 0.0, 40.0, 18.420680743952367},
      {"1e-300 (x - 0.25), tiny values", [](double x) { return 1e-300 * (x - 0.25); }, 0.0, 1.0, 0.25},
      // Infinite values at an end: the far end of the bracket is infinite
      // and must still be renewed when the sign of f(b) reaches it.
      {"log(x), -inf at 0", [](double x) { return std::log(x); }, 0.0, 10.0, 1.0},
      {"-log(x), +inf at 0", [](double x) { return -std::log(x); }, 0.0, 10.0, 1.0},
      {"step -inf / +inf at 0.5", [](double x) { return x < 0.5 ? -HUGE_VAL : HUGE_VAL; }, 0.0, 1.0, 0.5, false},
  };
  return cases;
}

TEST(Zeroin, TableOfRoots) {
  const double tols[][2] = {{1e-10, 1e-10}, {0.0, 0.0}, {1e-6, 0.0}, {0.0, 1e-6}};
  for (const RootCase& rc : root_cases()) {
    for (const auto& tol : tols) {
      const double abstol = tol[0], reltol = tol[1];
      // A relative tolerance alone cannot stop the iteration close to a
      // zero root short of underflow.
      if (rc.root == 0.0 && abstol == 0.0) continue;
      Trace run(rc.f, rc.ax, rc.bx, abstol, reltol);
      SCOPED_TRACE(testing::Message() << rc.name << " abstol " << abstol << " reltol " << reltol);
      ASSERT_GE(run.xs.size(), 2u);
      EXPECT_EQ(run.xs[0], rc.ax);
      EXPECT_EQ(run.xs[1], rc.bx);
      EXPECT_TRUE(run.evaluated(run.result)) << "the result is always an evaluated point";
      // Each value travels with its point: no point is evaluated twice.
      std::vector<double> sorted = run.xs;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
      // Bisection would need n steps; Brent's method needs at most about
      // n^2, and fewer than n near a simple root, where the interpolation
      // converges superlinearly.
      const double n = std::ceil(std::log2(std::fabs(rc.bx - rc.ax) /
                                           (2.0 * tol1(rc.root, rc.root, abstol, reltol))));
      EXPECT_LE(double(run.xs.size()), 2.0 + (rc.simple ? n : n * n)) << "n = " << n;
      EXPECT_TRUE(bracketed_at_exit(run, abstol, reltol));
      const double bound =
          2.0 * tol1(rc.root, rc.root, abstol, reltol) * (1.0 + 1e-6) + 4e-16 * std::fabs(rc.root);
      EXPECT_LE(std::fabs(run.result - rc.root), bound) << run.result;
      if (abstol == 1e-10 && reltol == 1e-10)
        std::printf("zeroin %-32s %2zu evaluations, error %.3g\n", rc.name, run.xs.size(),
                    run.result - rc.root);
    }
  }
}

TEST(Zeroin, EndsWithoutSignChange) {
  struct Case {
    const char* name;
    std::function<double(double)> f;
    double ax, bx, want;
  } cases[] = {
      {"zero at ax", [](double x) { return x; }, 0.0, 1.0, 0.0},
      {"zero at bx", [](double x) { return x - 1.0; }, 0.0, 1.0, 1.0},
      {"zero at both", [](double x) { return x * (x - 1.0); }, 0.0, 1.0, 1.0},
      {"negative zero at ax", [](double x) { return x == 0.0 ? -0.0 : 1.0; }, 0.0, 1.0, 0.0},
      {"same sign, ax smaller", [](double x) { return x * x + 1.0; }, -1.0, 2.0, -1.0},
      {"same sign, bx smaller", [](double x) { return x * x + 1.0; }, 2.0, -1.0, -1.0},
      {"same sign, equal magnitude", [](double x) { return x * x + 1.0; }, -1.0, 1.0, 1.0},
      {"both negative", [](double x) { return -std::exp(x); }, 0.0, -3.0, -3.0},
  };
  for (const Case& c : cases) {
    Trace run(c.f, c.ax, c.bx, 1e-10, 1e-10);
    EXPECT_EQ(run.result, c.want) << c.name;
    EXPECT_TRUE(std::signbit(run.result) == std::signbit(c.want)) << c.name;
    ASSERT_EQ(run.xs.size(), 2u) << c.name;
    EXPECT_EQ(run.xs[0], c.ax);
    EXPECT_EQ(run.xs[1], c.bx);
  }
}

TEST(Zeroin, ExactZeroInsideEndsTheIteration) {
  // f(ax) = -f(bx): no rotation and no interpolation, so the third point is
  // the midpoint; f is exactly 0 there, whatever the tolerances.
  for (double tol : {0.0, 1e-10, 0.3}) {
    Trace run([](double x) { return x - 0.5; }, 0.0, 1.0, tol, tol);
    ASSERT_EQ(run.xs.size(), 3u);
    EXPECT_EQ(run.xs[2], 0.5);
    EXPECT_EQ(run.result, 0.5);
  }
  // A function that is exactly zero on a whole interval inside.
  Trace flat([](double x) { return x < 0.3 ? -1.0 : x > 0.6 ? 1.0 : 0.0; }, 0.0, 2.0, 0.0, 0.0);
  EXPECT_GE(flat.result, 0.3);
  EXPECT_LE(flat.result, 0.6);
  EXPECT_EQ(flat.f_at(flat.result), 0.0);
}

TEST(Zeroin, MinimumStepBySignTransfer) {
  // f = x - 0.1 on [0, 1] with tol1 = 0.2 + 2^-51: after the rotation b = 0,
  // c = 1; the secant proposes 0.1, not larger than tol1, so b moves by
  // +tol1.  Then [0, tol1] brackets the zero within tolerance, and its
  // better end, 0, is the result.
  Trace up([](double x) { return x - 0.1; }, 0.0, 1.0, 0.4, 0.0);
  const double step = rel_floor * 1.0 + 0.2;
  ASSERT_EQ(up.xs.size(), 3u);
  EXPECT_EQ(up.xs[2], 0.0 + step);
  EXPECT_EQ(up.result, 0.0);
  // Mirror image: b = 1, c = 0, xm < 0, so b moves by -tol1.
  Trace down([](double x) { return x - 0.9; }, 0.0, 1.0, 0.4, 0.0);
  ASSERT_EQ(down.xs.size(), 3u);
  EXPECT_EQ(down.xs[2], 1.0 - step);
  EXPECT_EQ(down.result, 1.0);
}

TEST(Zeroin, ZeroTolerancesStopAtTheRelativeFloor) {
  Trace run([](double x) { return x * x - 2.0; }, 1.0, 2.0, 0.0, 0.0);
  EXPECT_TRUE(bracketed_at_exit(run, 0.0, 0.0));
  // Within 2 * 2^-51 * sqrt(2) of the root: a few units in the last place.
  EXPECT_LE(std::fabs(run.result - 1.4142135623730951), 2.0 * rel_floor * 1.5);
  // A NaN reltol is floored like a small one.
  Trace same([](double x) { return x * x - 2.0; }, 1.0, 2.0, 0.0, nan);
  EXPECT_EQ(same.xs, run.xs);
}

TEST(Zeroin, NaNAtAnEnd) {
  const double tol = 1e-10;
  // f(ax) NaN: c stays at ax, every step bisects towards it.
  Trace at_a([](double x) { return x == 0.0 ? nan : x - 0.3; }, 0.0, 1.0, tol, tol);
  EXPECT_GT(at_a.result, 0.0);
  EXPECT_LE(at_a.result, 2.0 * tol1(at_a.result, 0.0, tol, tol));
  for (std::size_t i = 2; i < at_a.xs.size(); ++i)  // bisection: each point halves the last
    EXPECT_EQ(at_a.xs[i], at_a.xs[i - 1] + 0.5 * (0.0 - at_a.xs[i - 1])) << i;

  // f(bx) NaN, f(midpoint) of the other sign than f(ax): a normal iteration on [ax, m].
  Trace at_b([](double x) { return x == 1.0 ? nan : x - 0.3; }, 0.0, 1.0, tol, tol);
  EXPECT_EQ(at_b.xs[2], 0.5);
  EXPECT_NEAR(at_b.result, 0.3, 2.0 * tol1(0.3, 0.3, tol, tol));
  EXPECT_TRUE(bracketed_at_exit(at_b, tol, tol));

  // f(bx) NaN, f(midpoint) of the same sign as f(ax): c becomes bx, and the
  // iteration bisects towards bx whatever f does inside.
  Trace to_b([](double x) { return x == 1.0 ? nan : x - 0.8; }, 0.0, 1.0, tol, tol);
  EXPECT_EQ(to_b.xs[2], 0.5);
  EXPECT_LT(to_b.result, 1.0);
  EXPECT_GE(to_b.result, 1.0 - 2.0 * tol1(1.0, 1.0, tol, tol));

  // NaN inside the interval: never a sign change, the step bisects.
  Trace inside([](double x) { return x > 0.2 && x < 0.7 ? nan : x - 0.75; }, 0.0, 1.0, tol, tol);
  EXPECT_FALSE(inside.capped());
  EXPECT_TRUE(inside.evaluated(inside.result));
}

// Tolerances and ends a careless caller might pass.  Every run must end
// (well before the evaluation cap) with a point that was evaluated.
TEST(Zeroin, HostileTolerancesAndEndsAlwaysTerminate) {
  const double tols[] = {nan, -nan, -1.0, -inf, inf, 0.0, -0.0, 1e-300, 4.9e-324,
                         std::numeric_limits<double>::max(), 1e300};
  struct Fn {
    const char* name;
    std::function<double(double)> f;
  } fns[] = {
      {"x^2 - 2", [](double x) { return x * x - 2.0; }},
      {"NaN everywhere", [](double) { return nan; }},
      {"NaN but at 0 and 1", [](double x) { return x == 0.0 ? -1.0 : x == 1.0 ? 1.0 : nan; }},
      {"NaN at 0", [](double x) { return x == 0.0 ? nan : x - 0.3; }},
      {"1/x", [](double x) { return 1.0 / x; }},
      {"sign of x - 0.3, NaN at NaN", [](double x) { return x > 0.3 ? 1.0 : x <= 0.3 ? -1.0 : nan; }},
      {"sign of x - 0.3, -1 at NaN", [](double x) { return x > 0.3 ? 1.0 : -1.0; }},
      {"x - 0.3, infinite beyond", [](double x) { return x > 10.0 ? inf : x < -10.0 ? -inf : x - 0.3; }},
  };
  const double ends[][2] = {{0.0, 1.0}, {1.0, 0.0}, {0.0, 0.0}, {-0.0, 0.0}, {nan, 1.0}, {0.0, nan},
                            {-nan, 1.0}, {nan, nan}, {-inf, inf}, {0.0, inf}, {inf, inf},
                            {-1e308, 1e308}, {-1e-310, 4e-310}};
  int runs = 0;
  for (const Fn& fn : fns)
    for (const auto& end : ends)
      for (double abstol : tols)
        for (double reltol : tols) {
          Trace run(fn.f, end[0], end[1], abstol, reltol);
          ++runs;
          ASSERT_FALSE(run.capped()) << fn.name << " [" << end[0] << ", " << end[1]
                                     << "] abstol " << abstol << " reltol " << reltol;
          ASSERT_TRUE(run.evaluated(run.result) || std::isnan(run.result))
              << fn.name << " [" << end[0] << ", " << end[1] << "]";
        }
  std::printf("zeroin: %d hostile runs ended\n", runs);
}

TEST(Zeroin, BadAbsoluteToleranceActsAsZero) {
  for (const RootCase& rc : root_cases()) {
    const Trace zero(rc.f, rc.ax, rc.bx, 0.0, 1e-10);
    for (double bad : {nan, -nan, -1.0, -inf, -1e-300}) {
      const Trace run(rc.f, rc.ax, rc.bx, bad, 1e-10);
      EXPECT_EQ(run.xs, zero.xs) << rc.name << " abstol " << bad;
      EXPECT_EQ(run.result, zero.result);
    }
  }
}

TEST(Zeroin, InfiniteToleranceStopsAtOnce) {
  for (const RootCase& rc : root_cases()) {
    for (const auto& tol : {std::pair{inf, 0.0}, std::pair{0.0, inf}, std::pair{inf, inf}}) {
      const Trace run(rc.f, rc.ax, rc.bx, tol.first, tol.second);
      ASSERT_EQ(run.xs.size(), 2u) << rc.name;
      const double fa = run.fs[0], fb = run.fs[1];
      EXPECT_EQ(run.result, std::fabs(fa) < std::fabs(fb) ? rc.ax : rc.bx) << rc.name;
    }
  }
  // Both ends zero with values of opposite signs: tol1 = inf * 0 is NaN, and
  // the iteration returns b instead of stepping to NaN.
  const Trace zeros([](double x) { return 1.0 / x; }, -0.0, 0.0, 0.0, inf);
  EXPECT_EQ(zeros.xs.size(), 2u);
  EXPECT_EQ(zeros.result, 0.0);
  EXPECT_FALSE(std::signbit(zeros.result));
}

TEST(Zeroin, NaNEndReturnsTheOtherEnd) {
  // A NaN end would make the bracket NaN for ever; b is returned at once.
  const Trace a_nan([](double x) { return x > 0.5 ? 1.0 : -1.0; }, nan, 1.0, 1e-10, 1e-10);
  EXPECT_EQ(a_nan.xs.size(), 2u);
  EXPECT_EQ(a_nan.result, 1.0);
  const Trace b_nan([](double x) { return x > 0.5 ? 1.0 : -1.0; }, 0.0, nan, 1e-10, 1e-10);
  EXPECT_EQ(b_nan.xs.size(), 2u);
  EXPECT_TRUE(std::isnan(b_nan.result));
}

}  // namespace
