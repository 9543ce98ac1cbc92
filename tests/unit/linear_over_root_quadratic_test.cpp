// The enclosures of f = (a + b t) / sqrt(p(t)) and f' over an interval
// against their exact ranges (mpmath, 50 digits;
// tests/reference/gen_linear_over_root_quadratic.py), and the residual's
// slope over the whole stretch below the lowest root, which they make
// finite: it must meet every difference quotient of the residual there.
#include "numeric/linear_over_root_quadratic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/equilibria.hpp"
#include "model/residual_bounds.hpp"
#include "model/validate.hpp"
#include "support/random_sets.hpp"

namespace {

using kzrv::interval::Interval;

struct Row {
  double a, b, c0, c1, c2, t0, t1, f_lo, f_hi, df_lo, df_hi;
};

const Row table[] = {
#include "reference/linear_over_root_quadratic_table.inc"
};

TEST(LinearOverRootQuadratic, HoldsTheExactRangesAndIsTightInF) {
  for (const Row& r : table) {
    SCOPED_TRACE(testing::Message() << r.a << " " << r.b << " [" << r.t0 << ", " << r.t1 << "]");
    const auto P = Interval::point;
    const kzrv::interval::RatioRange g =
        kzrv::interval::ratio_over({P(r.a), P(r.b), P(r.c0), P(r.c1), P(r.c2)}, r.t0, r.t1);
    ASSERT_TRUE(g.f.finite());
    ASSERT_TRUE(g.df.finite());
    EXPECT_LE(g.f.lo, r.f_lo);
    EXPECT_GE(g.f.hi, r.f_hi);
    EXPECT_LE(g.df.lo, r.df_lo);
    EXPECT_GE(g.df.hi, r.df_hi);
    // f: the ends and the turning point, so only the roundings beyond the range.
    EXPECT_LE(g.f.width(), (r.f_hi - r.f_lo) + 1e-14 * (1.0 + std::fabs(r.f_hi)));
  }
}

// Over [0, x - 1e-7], x the lowest root, r' is enclosed finitely, and by
// the mean value theorem it meets each difference quotient of r between
// two beliefs of the stretch (r's point enclosures are narrow, so the
// quotients are too).
TEST(LinearOverRootQuadratic, ResidualSlopeOverTheStretchBelowTheRoot) {
  const std::vector<double> sets = kzrv::sets::random_valid_sets(200, 7);
  int checked = 0;
  for (std::size_t j = 0; j < 200; ++j) {
    const kzrv::CheckedSet c = kzrv::check_set(&sets[14 * j], kzrv::Layout::standard());
    if (c.code != kzrv::valid_set) continue;
    const kzrv::ResidualBounds rb(c.p);
    double roots[4 * 8];
    if (!rb.applies() || kzrv::find_equilibria_refined(c.p, 1e-12, 1000, roots, 8, nullptr) < 1 ||
        !(roots[0] > 1e-3))
      continue;
    const double t = roots[0] - 1e-7;
    const kzrv::ResidualRange o = rb.over(0.0, t, t, rb.at(t));
    ASSERT_TRUE(o.smooth) << j;
    ++checked;
    for (int i = 0; i < 20; ++i) {
      const double x1 = t * i / 20.0, x2 = t * (i + 1) / 20.0;
      const kzrv::ResidualPoint r1 = rb.at(x1), r2 = rb.at(x2);
      if (!r1.known || !r2.known) continue;
      const double dx = x2 - x1;
      const double most = (r2.r.hi - r1.r.lo) / dx, least = (r2.r.lo - r1.r.hi) / dx;
      EXPECT_LE(o.dr.lo, most + 1e-12 * (1.0 + std::fabs(most))) << j << " " << i;
      EXPECT_GE(o.dr.hi, least - 1e-12 * (1.0 + std::fabs(least))) << j << " " << i;
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
