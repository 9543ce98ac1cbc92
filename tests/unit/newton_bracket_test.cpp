#include "numeric/newton_bracket.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Point {
  double residual, slope;
};

// newton_bracket on f with its derivative, every evaluated point recorded.
struct Search {
  std::vector<double> xs;
  kzrv::NewtonSearch<Point> s;
  Search(const std::function<double(double)>& f, const std::function<double(double)>& df, double a,
      double b, double tol)
      : s(kzrv::newton_bracket(
            [&](double x) {
              xs.push_back(x);
              return Point{f(x), df(x)};
            },
            a, b, tol)) {}
};

TEST(NewtonBracket, EndsWithoutSignChangeGiveTheSmallerEnd) {
  const auto slope = [](double) { return 1.0; };
  struct Case {
    double fa, fb, want;
  } cases[] = {{1.0, 2.0, 0.0}, {-2.0, -1.0, 1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 1.0},
               {0.0, 0.0, 1.0}, {1.0, 1.0, 1.0}, {nan, 1.0, 1.0}, {-1.0, nan, 1.0}};
  for (const Case& c : cases) {
    Search r([&](double x) { return x == 0.0 ? c.fa : c.fb; }, slope, 0.0, 1.0, 1e-10);
    EXPECT_EQ(r.s.x, c.want) << c.fa << " " << c.fb;
    EXPECT_EQ(r.xs.size(), 2u);
    EXPECT_EQ(r.xs[0], 0.0);
    EXPECT_EQ(r.xs[1], 1.0);
  }
}

TEST(NewtonBracket, ConvergesToTheDoubleNearestTheRoot) {
  struct Case {
    std::function<double(double)> f, df;
    double a, b, root;
  } cases[] = {
      {[](double x) { return x * x - 0.5; }, [](double x) { return 2.0 * x; }, 0.0, 1.0,
       0.70710678118654752},
      {[](double x) { return std::exp(x) - 2.0; }, [](double x) { return std::exp(x); }, 1.0, 0.0,
       0.69314718055994531},
      // Newton from the secant point overshoots on a steep sigmoid: the
      // bracket must hold it.
      {[](double x) { return std::tanh(40.0 * (x - 0.3)); },
       [](double x) { return 40.0 / std::pow(std::cosh(40.0 * (x - 0.3)), 2.0); }, 0.0, 1.0, 0.3},
      // A flat slope at the first point (x^3 at 0) forces a fallback step.
      {[](double x) { return x * x * x - 1e-3; }, [](double x) { return 3.0 * x * x; }, -1.0, 1.0,
       0.1},
  };
  for (const Case& c : cases) {
    for (double tol : {1e-10, 1e-14, 0.0}) {
      Search r(c.f, c.df, c.a, c.b, tol);
      EXPECT_NEAR(r.s.x, c.root, std::fmax(tol, 4e-16)) << c.root << " tol " << tol;
      EXPECT_EQ(r.s.at.residual, c.f(r.s.x));
      EXPECT_LT(r.xs.size(), 40u);
      for (double x : r.xs) EXPECT_TRUE(x >= std::fmin(c.a, c.b) && x <= std::fmax(c.a, c.b));
    }
  }
}

TEST(NewtonBracket, EndsOnTheLastStepWithinTheTolerance) {
  // exp(x) - 2 from [0, 3] at tol 1e-4: the Newton step from the last
  // point is 9e-6, within the tolerance; the answer is x + d, evaluated,
  // good to the step squared rather than to the step.
  Search r([](double x) { return std::exp(x) - 2.0; }, [](double x) { return std::exp(x); }, 0.0, 3.0,
           1e-4);
  EXPECT_NEAR(r.s.x, 0.69314718055994531, 1e-12);
  EXPECT_EQ(r.s.x, r.xs.back());
  EXPECT_EQ(r.s.at.residual, std::exp(r.s.x) - 2.0);
  EXPECT_EQ(r.s.evaluations, static_cast<int>(r.xs.size()));
}

TEST(NewtonBracket, WrongSlopeStillConvergesInsideTheBracket) {
  // A slope of the wrong sign sends every Newton step out of the bracket;
  // the secant and bisection steps find the root alone.
  Search r([](double x) { return x - 0.25; }, [](double) { return -1.0; }, 0.0, 1.0, 1e-12);
  EXPECT_NEAR(r.s.x, 0.25, 1e-12);
}

TEST(NewtonBracket, NaNInsideIsTakenOnTheLowerSide) {
  // NaN between two signed ends, on the side of the lower end: the sign
  // change above it is kept.
  auto g = [](double x) { return x == 0.0 ? -1.0 : x < 0.55 ? nan : x - 0.8; };
  Search s(g, [](double) { return 1.0; }, 0.0, 1.0, 1e-12);
  EXPECT_NEAR(s.s.x, 0.8, 1e-12);
}

TEST(NewtonBracket, StepsStayInsideATinyBracket) {
  // On [0, 1e-200] the Newton step from the secant point 5e-201 lands at
  // -5e-201; (t - lo)(t - hi) underflows to 0 there, so the bracket test
  // must compare, not multiply.
  Search r([](double x) { return x < 3e-201 ? -1.0 : 1.0; }, [](double) { return 1e200; }, 0.0,
           1e-200, 0.0);
  for (double x : r.xs) EXPECT_TRUE(x >= 0.0 && x <= 1e-200) << x;
  EXPECT_NEAR(r.s.x, 3e-201, 1e-215);
}

TEST(NewtonBracket, AZeroEndsTheSearch) {
  Search r([](double x) { return x - 0.5; }, [](double) { return 2.0; }, 0.0, 1.0, 0.0);
  EXPECT_EQ(r.s.x, 0.5);
  EXPECT_EQ(r.s.at.residual, 0.0);
}

}  // namespace
