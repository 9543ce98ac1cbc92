// kaiser3, the unrolled order-3 path, against the general strided kaiser:
// every output bit for bit (NaN as NaN), on a large seeded table of
// symmetric matrices, on the validation's own matrices and on special
// values.  validate, which uses it, is checked against high-precision codes
// in validate_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "model/parameters.hpp"
#include "model/validate.hpp"
#include "numeric/kaiser.hpp"
#include "tests/support/bits.hpp"

namespace {

using kzrv::StridedMatrix;
using kzrv::StridedVector;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double tiny = std::numeric_limits<double>::denorm_min();
constexpr double dmin = std::numeric_limits<double>::min();
constexpr double dmax = std::numeric_limits<double>::max();

// The same bits, or both NaN.  The sign and payload of a NaN that comes
// from an operation on two NaNs follow the operand order of the machine
// instruction, which the compiler may swap for + and *: they differ already
// between builds of one path (-O2 and -O3, g++ and clang) and are no part
// of the results.
using kzrv::test::same_bits;

// A symmetric 3 x 3 matrix by columns from its upper triangle
// (a11, a12, a13, a22, a23, a33).
std::vector<double> symmetric(double a11, double a12, double a13, double a22, double a23,
                              double a33) {
  return {a11, a12, a13, a12, a22, a23, a13, a23, a33};
}

// Runs both paths on the matrix m (9 values by columns) and reports the
// first output whose bits differ, or an empty string.
std::string compare(const std::vector<double>& m) {
  // The general path on a padded, transposed layout: element (i, j) at
  // base[(i - 1) * 5 + (j - 1) * 2] (rows 5 apart, columns 2 apart), with
  // evals at stride -2.  The input is symmetric, so this is the same matrix.
  double buf[16], evb[8];
  for (double& x : buf) x = -1.5e300;
  for (double& x : evb) x = -1.5e300;
  const StridedMatrix g{buf + 1, 5, 2};
  const StridedVector ge{evb + 6, -2};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) g(i, j) = m[(i - 1) + 3 * (j - 1)];
  double gtrace = 0.0, gevsum = 0.0;
  const std::int32_t gfault = kzrv::kaiser(g, 3, 3, ge, gtrace, gevsum);

  double u[9], ev[3], trace = 0.0, evsum = 0.0;
  for (int i = 0; i < 9; ++i) u[i] = m[i];
  const std::int32_t fault = kzrv::kaiser3(u, ev, trace, evsum);

  if (fault != gfault) return "fault " + std::to_string(fault) + " vs " + std::to_string(gfault);
  for (int j = 1; j <= 3; ++j) {
    if (!same_bits(ev[j - 1], ge(j))) return "evals(" + std::to_string(j) + ")";
    for (int i = 1; i <= 3; ++i)
      if (!same_bits(u[(i - 1) + 3 * (j - 1)], g(i, j)))
        return "a(" + std::to_string(i) + "," + std::to_string(j) + ")";
  }
  if (!same_bits(trace, gtrace)) return "trace";
  if (!same_bits(evsum, gevsum)) return "evsum";
  return "";
}

std::string show(const std::vector<double>& m) {
  std::string s;
  char b[32];
  for (double x : m) {
    std::snprintf(b, sizeof b, " %a", x);
    s += b;
  }
  return s;
}

TEST(Kaiser3, MatchesTheGeneralPathOnRandomMatrices) {
  // Entries uniform on [-1, 1] scaled by 2^e, e in [-40, 40] per entry
  // (wildly different scales), or one scale for the whole matrix (the
  // usual case); every fourth matrix has an exact zero, an exact repeat on
  // the diagonal, or rank one.
  kzrv::sets::RandomSets g(20240611);
  int fault2 = 0;
  for (int n = 0; n < 200000; ++n) {
    const bool mixed = g.uniform() < 0.5;
    const double common = std::ldexp(1.0, static_cast<int>(g.uniform(-40.0, 40.0)));
    double v[6];
    for (double& x : v)
      x = g.uniform(-1.0, 1.0) *
          (mixed ? std::ldexp(1.0, static_cast<int>(g.uniform(-40.0, 40.0))) : common);
    switch (n % 16) {
      case 1: v[1] = 0.0; break;
      case 5: v[3] = v[0]; break;
      case 9: v[1] = v[2] = v[4] = 0.0; break;
      case 13: {  // rank one: x x'
        const double x[3] = {v[0], v[3], v[5]};
        v[0] = x[0] * x[0], v[1] = x[0] * x[1], v[2] = x[0] * x[2];
        v[3] = x[1] * x[1], v[4] = x[1] * x[2], v[5] = x[2] * x[2];
        break;
      }
      default: break;
    }
    const std::vector<double> m = symmetric(v[0], v[1], v[2], v[3], v[4], v[5]);
    const std::string d = compare(m);
    ASSERT_EQ(d, "") << "matrix" << show(m);
    double u[9], ev[3], t, e;
    for (int i = 0; i < 9; ++i) u[i] = m[i];
    fault2 += kzrv::kaiser3(u, ev, t, e) == 2;
  }
  std::printf("kaiser3: 200000 random matrices bit-identical, %d of them ten sweeps\n", fault2);
}

TEST(Kaiser3, MatchesTheGeneralPathOnTheValidationMatrices) {
  // Party A's matrices of valid sets, and of raw draws whose moments are
  // perturbed until many fail the validation.
  kzrv::sets::RandomSets g(77);
  for (int n = 0; n < 50000; ++n) {
    const std::array<double, kzrv::pset_size> s = g.next();
    const kzrv::Params p = kzrv::resolve(s.data(), kzrv::Layout::standard());
    const double bump = n % 2 == 0 ? 1.0 : g.uniform(0.5, 2.0);
    const std::vector<double> m =
        symmetric(p.svva, p.svaa * bump, p.svwa, 1.0, p.sawa * bump, p.swwa);
    ASSERT_EQ(compare(m), "") << "matrix" << show(m);
  }
}

TEST(Kaiser3, MatchesTheGeneralPathOnSpecialValues) {
  const double specials[] = {0.0,   -0.0, 1.0,  -1.0, 0.5,   tiny,  -tiny, dmin,  dmin * 3,
                             1e-160, 1e160, dmax, -dmax, 1e308, inf,   -inf,  nan,   -nan};
  std::vector<std::vector<double>> cases = {
      symmetric(0, 0, 0, 0, 0, 0),       symmetric(-0.0, 0, -0.0, 0, -0.0, 0),
      symmetric(1, 0, 0, 1, 0, 1),       symmetric(1, 0, 0, 2, 0, 3),
      symmetric(3, 0, 0, 2, 0, 1),       symmetric(-1, 0, 0, 0, 0, 1),
      symmetric(2, 0, 0, 2, 0, 2),       symmetric(1, 1, 1, 1, 1, 1),
      symmetric(1, 0.9, 0.9, 1, -0.9, 1), symmetric(0, 0, 0, 0, 2, 1)};
  // One special value in each of the six upper positions of a well-behaved
  // matrix, then every pair of specials on the diagonal and off it.
  for (double x : specials)
    for (int k = 0; k < 6; ++k) {
      double v[6] = {2.0, 0.3, -0.2, 1.0, 0.1, 0.5};
      v[k] = x;
      cases.push_back(symmetric(v[0], v[1], v[2], v[3], v[4], v[5]));
    }
  for (double x : specials)
    for (double y : specials) {
      cases.push_back(symmetric(x, 0, 0, y, 0, 1));
      cases.push_back(symmetric(x, y, 0, x, 0, y));
      cases.push_back(symmetric(1, x, y, 1, x, 1));
      cases.push_back(symmetric(x, x, x, y, y, y));
    }
  for (const auto& m : cases) EXPECT_EQ(compare(m), "") << "matrix" << show(m);
}

}  // namespace
