// The positive semidefiniteness test of validate() against kaiser3's
// Rayleigh quotients, the exact test it must reproduce code for code: on
// the seeded valid sets and on sets built at and around the boundary,
// far outside it, and with values that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/validate.hpp"
#include "numeric/kaiser.hpp"
#include "tests/support/random_sets.hpp"

namespace {

// The exact test: some Rayleigh quotient of kaiser3's eigenvectors below 0.
bool kaiser_fails(const kzrv::Params& p) {
  const double m[9] = {p.svva, p.svaa, p.svwa, p.svaa, 1.0, p.sawa, p.svwa, p.sawa, p.swwa};
  double u[9];
  for (int i = 0; i < 9; ++i) u[i] = m[i];
  double ev[3], trace, evsum;
  kzrv::kaiser3(u, ev, trace, evsum);
  for (int j = 0; j < 3; ++j) {
    double rq = 0.0;
    for (int i = 0; i < 3; ++i) {
      double mu = 0.0;
      for (int k = 0; k < 3; ++k) mu = mu + m[i + 3 * k] * u[3 * j + k];
      rq = rq + u[3 * j + i] * mu;
    }
    if (rq < 0.0) return true;
  }
  return false;
}

kzrv::Params with_moments(double svva, double svaa, double svwa, double sawa, double swwa) {
  kzrv::Params p{};
  p.svva = svva, p.svaa = svaa, p.svwa = svwa, p.sawa = sawa, p.swwa = swwa;
  p.svvb = 1.0;
  return p;
}

struct Count {
  long sets = 0, failing = 0;
};

// Compares validate's verdict with kaiser3's; stops the test at the first
// difference.
void expect_same(const kzrv::Params& p, Count& c) {
  const bool want = kaiser_fails(p);
  const bool got = kzrv::validate(p) == kzrv::bad_not_psd;
  ++c.sets;
  c.failing += want;
  ASSERT_EQ(got, want) << std::hexfloat << p.svva << ' ' << p.svaa << ' ' << p.svwa << ' '
                       << p.sawa << ' ' << p.swwa;
}

TEST(ValidatePsd, SeededSetsAsKaiser) {
  kzrv::sets::RandomSets g(2027);
  Count c;
  for (int i = 0; i < 1000000; ++i) {
    const auto s = g.next();
    kzrv::Params p = kzrv::resolve(s.data(), kzrv::Layout::standard());
    ASSERT_NO_FATAL_FAILURE(expect_same(p, c));
  }
  EXPECT_EQ(c.failing, 0);
}

// (v, a, w) = B z for a 3 x 3 B whose rows are scaled to var a = 1, with
// the third row a combination of the first two (rank 2: an eigenvalue 0
// in exact arithmetic) or shifted off it by t in either direction, then
// entries moved by a few ulps; every kind of set near the boundary.
TEST(ValidatePsd, BoundarySetsAsKaiser) {
  kzrv::sets::RandomSets g(77);
  Count c;
  const double shifts[] = {0.0, 1e-16, -1e-16, 1e-14, -1e-14, 1e-13, -1e-13, 0x1p-40, -0x1p-40,
                           1e-12, -1e-12, 1e-11, -1e-11, 1e-9, -1e-9, 3e-8, -3e-8, 0x1p-24,
                           -0x1p-24, 1e-7, -1e-7, 1e-6, -1e-6};
  for (int i = 0; i < 30000; ++i) {
    double b[3][3];
    for (auto& row : b)
      for (double& e : row) e = g.uniform(-1.0, 1.0);
    const double x = g.uniform(-2.0, 2.0), y = g.uniform(-2.0, 2.0);
    for (int j = 0; j < 3; ++j) b[2][j] = x * b[0][j] + y * b[1][j];
    // Row 1 (a) to unit variance.
    const double na = std::sqrt(b[1][0] * b[1][0] + b[1][1] * b[1][1] + b[1][2] * b[1][2]);
    for (double& e : b[1]) e /= na;
    auto cov = [&](int r, int s) { return b[r][0] * b[s][0] + b[r][1] * b[s][1] + b[r][2] * b[s][2]; };
    const double scale = i % 3 == 0 ? 1.0 : i % 3 == 1 ? 1e-6 : 1e6;
    for (double t : shifts) {
      double svva = cov(0, 0) * scale * scale, svaa = cov(0, 1) * scale, svwa = cov(0, 2) * scale;
      double sawa = cov(1, 2), swwa = cov(2, 2) + t * (1.0 + cov(2, 2));
      // A few ulps either way on one entry.
      const int which = static_cast<int>(g.uniform(0.0, 5.0));
      const int ulps = static_cast<int>(g.uniform(-4.0, 5.0));
      double* e[] = {&svva, &svaa, &svwa, &sawa, &swwa};
      for (int u = 0; u < ulps; ++u) *e[which] = std::nextafter(*e[which], HUGE_VAL);
      for (int u = 0; u > ulps; --u) *e[which] = std::nextafter(*e[which], -HUGE_VAL);
      ASSERT_NO_FATAL_FAILURE(expect_same(with_moments(svva, svaa, svwa, sawa, swwa), c));
    }
  }
  // Both verdicts occur in plenty.
  EXPECT_GT(c.failing, c.sets / 20);
  EXPECT_LT(c.failing, c.sets - c.sets / 20);
}

// Perfect correlations (an exact zero eigenvalue), symmetric random
// matrices far from definite, zero variances, and entries that are huge,
// tiny, infinite or NaN.
TEST(ValidatePsd, EdgeSetsAsKaiser) {
  kzrv::sets::RandomSets g(5);
  Count c;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double odd[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 4.9e-324, 1e300, -1e300, 1e150,
                        0x1p400, 0x1p401, inf, -inf, nan};
  for (int i = 0; i < 200000; ++i) {
    double v[5];
    for (double& e : v) e = g.uniform(-1.5, 1.5);
    v[0] = g.uniform(-0.2, 2.0);
    v[4] = g.uniform(-0.2, 2.0);
    switch (i % 4) {
      case 0: break;
      case 1: {  // |corr(v, a)| = 1 or |corr(a, w)| = 1 exactly in the decimals
        const double sv = g.uniform(0.1, 2.0);
        v[0] = sv * sv;
        v[1] = (i % 8 == 1 ? -1.0 : 1.0) * sv;
        v[2] = v[1] * v[3];
        v[4] = v[3] * v[3] + (i % 16 == 1 ? 0.0 : g.uniform(0.0, 1e-12));
        break;
      }
      case 2:  // one odd value
        v[static_cast<int>(g.uniform(0.0, 5.0))] = odd[static_cast<int>(g.uniform(0.0, 15.0))];
        break;
      default:  // two odd values
        v[static_cast<int>(g.uniform(0.0, 5.0))] = odd[static_cast<int>(g.uniform(0.0, 15.0))];
        v[static_cast<int>(g.uniform(0.0, 5.0))] = odd[static_cast<int>(g.uniform(0.0, 15.0))];
        break;
    }
    ASSERT_NO_FATAL_FAILURE(expect_same(with_moments(v[0], v[1], v[2], v[3], v[4]), c));
  }
  EXPECT_GT(c.failing, c.sets / 10);
}

}  // namespace
