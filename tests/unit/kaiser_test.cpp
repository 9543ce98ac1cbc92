#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "numeric/kaiser.hpp"
#include "tests/support/bits.hpp"

namespace {

using kzrv::StridedMatrix;
using kzrv::StridedVector;
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double guard = -7.25e77;  // never produced by the routine

using kzrv::test::same_bits;
using kzrv::test::unchanged;

// Eigen-pair quality of the unit columns u of a (both n x n by columns):
// the largest ||a u - s l u|| with s the sign of u'a u, and the largest
// deviation of u'u from the identity over the columns with l > 0.
struct Quality { double residual, orthogonality; };

Quality quality(int n, const double* a, const double* u, const double* l) {
  Quality q{0.0, 0.0};
  for (int j = 0; j < n; ++j) {
    if (!(l[j] > 0.0)) continue;
    const double* uj = u + n * j;
    double au[5], rq = 0.0;
    for (int i = 0; i < n; ++i) {
      au[i] = 0.0;
      for (int k = 0; k < n; ++k) au[i] += a[i + n * k] * uj[k];
      rq += uj[i] * au[i];
    }
    const double lam = rq < 0.0 ? -l[j] : l[j];
    double r2 = 0.0;
    for (int i = 0; i < n; ++i) r2 += (au[i] - lam * uj[i]) * (au[i] - lam * uj[i]);
    q.residual = std::max(q.residual, std::sqrt(r2));
    for (int k = 0; k < n; ++k) {
      if (!(l[k] > 0.0)) continue;
      double d = 0.0;
      for (int i = 0; i < n; ++i) d += uj[i] * u[i + n * k];
      q.orthogonality = std::max(q.orthogonality, std::fabs(d - (j == k ? 1.0 : 0.0)));
    }
  }
  return q;
}

// ---- The cases of the method, one table ------------------------------------

struct EdgeCase {
  const char* name;
  int n, nrow;
  double a[9];          // rows and columns 1..n of a 3 x 3 array by columns
  int fault;
  double evals[3], trace, evsum;
  bool vectors_known;   // the output block is known exactly
  double vectors[9];
};

const EdgeCase edge_cases[] = {
    {"n = 0", 0, 3, {1, 2, 3, 2, 4, 5, 3, 5, 6}, 1, {}, 0, 0, false, {}},
    {"n < 0", -2, 3, {1, 2, 3, 2, 4, 5, 3, 5, 6}, 1, {}, 0, 0, false, {}},
    {"n > nrow", 3, 2, {1, 2, 3, 2, 4, 5, 3, 5, 6}, 1, {}, 0, 0, false, {}},
    {"n = 1 negative", 1, 3, {-4}, 2, {4}, -4, 4, true, {-1}},
    {"n = 1 positive", 1, 1, {3}, 2, {3}, 3, 3, true, {1}},
    {"n = 1 zero", 1, 3, {0}, 2, {0}, 0, 0, true, {0}},
    {"identity", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, {1, 1, 1}, 3, 3, true,
     {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"diag(3, 2, 1)", 3, 3, {3, 0, 0, 0, 2, 0, 0, 0, 1}, 0, {3, 2, 1}, 6, 6, true,
     {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"diag(1, 2, 3)", 3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3}, 0, {3, 2, 1}, 6, 6, true,
     {0, 0, 1, 0, -1, 0, 1, 0, 0}},
    {"diag(1, -1)", 2, 3, {1, 0, 0, 0, -1}, 0, {1, 1}, 0, 2, true, {1, 0, 0, 0, -1}},
    {"1.9, 1.9, -0.8", 3, 3, {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1}, 0, {1.9, 1.9, 0.8}, 3,
     4.6, false, {}},
    {"zero row and column", 3, 3, {0, 0, 0, 0, 2, 1, 0, 1, 2}, 0, {3, 1, 0}, 4, 4, false, {}},
    {"zero block", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, {0, 0, 0}, 0, 0, true,
     {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"zero block, signed zeros", 2, 2, {-0.0, 0, 0, -0.0}, 2, {0, 0}, 0, 0, true, {0, 0, 0, 0}},
};

TEST(Kaiser, EdgeCases) {
  for (const EdgeCase& c : edge_cases) {
    SCOPED_TRACE(c.name);
    // The 3 x 3 input sits in a 4 x 4 array by columns; everything outside
    // the leading n x n block, and evals beyond n, holds guard values.
    double buf[16], ev[4];
    std::fill(buf, buf + 16, guard);
    std::fill(ev, ev + 4, guard);
    const int m = std::max(c.n, 0);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) buf[i + 4 * j] = c.a[i + 3 * j];
    double before[16];
    std::copy(buf, buf + 16, before);
    double trace = guard, evsum = guard;
    const int fault = kzrv::kaiser(StridedMatrix{buf, 1, 4}, c.nrow, c.n, StridedVector{ev, 1},
                                   trace, evsum);
    EXPECT_EQ(fault, c.fault);

    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        if (i >= m || j >= m || c.fault == 1) {
          EXPECT_TRUE(unchanged(buf[i + 4 * j], before[i + 4 * j])) << i << "," << j;
        }
    for (int j = (c.fault == 1 ? 0 : m); j < 4; ++j) EXPECT_TRUE(unchanged(ev[j], guard)) << j;
    if (c.fault == 1) {
      EXPECT_TRUE(unchanged(trace, guard));
      EXPECT_TRUE(unchanged(evsum, guard));
      continue;
    }

    double big = 0.0;
    for (int j = 0; j < m; ++j) big = std::max(big, c.evals[j]);
    const double tol = 4 * eps * std::max(big, 1.0);
    for (int j = 0; j < m; ++j) EXPECT_NEAR(ev[j], c.evals[j], tol) << j;
    EXPECT_NEAR(trace, c.trace, tol);
    EXPECT_NEAR(evsum, c.evsum, 4 * tol);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        const double v = buf[i + 4 * j];
        EXPECT_FALSE(std::isnan(v));
        if (c.vectors_known) {
          EXPECT_EQ(v, c.vectors[i + 3 * j]) << i << "," << j;
        }
      }

    double a[9], u[9], l[3];
    for (int j = 0; j < m; ++j) {
      l[j] = ev[j];
      for (int i = 0; i < m; ++i) a[i + m * j] = c.a[i + 3 * j], u[i + m * j] = buf[i + 4 * j];
    }
    const Quality q = quality(m, a, u, l);
    EXPECT_LT(q.residual, 8 * tol);
    EXPECT_LT(q.orthogonality, 8 * eps);
  }
}

TEST(Kaiser, ZeroEigenvalueLeavesItsColumnZero) {
  // rows (0, 0, 0), (0, 2, 1), (0, 1, 2): the zero column moves last.
  double a[9] = {0, 0, 0, 0, 2, 1, 0, 1, 2}, ev[3], trace, evsum;
  ASSERT_EQ(kzrv::kaiser(StridedMatrix{a, 1, 3}, 3, 3, StridedVector{ev, 1}, trace, evsum), 0);
  EXPECT_EQ(ev[2], 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[6 + i], 0.0);
  EXPECT_EQ(a[0], 0.0);  // the other two columns have no first component
  EXPECT_EQ(a[3], 0.0);
  EXPECT_NEAR(std::fabs(a[1]), std::sqrt(0.5), 2 * eps);
  EXPECT_NEAR(std::fabs(a[4]), std::sqrt(0.5), 2 * eps);
}

TEST(Kaiser, NonNumbersFlowThrough) {
  // No sweep can ever skip a pair with a NaN in it: ten sweeps, code 2,
  // and the NaN reaches the outputs.  No trap, no read outside the block.
  double a[9] = {1, 0.5, 0, 0.5, nan, 0, 0, 0, 2}, ev[3], trace, evsum;
  EXPECT_EQ(kzrv::kaiser(StridedMatrix{a, 1, 3}, 3, 3, StridedVector{ev, 1}, trace, evsum), 2);
  EXPECT_TRUE(std::isnan(trace));
  EXPECT_TRUE(std::isnan(evsum));
}

// ---- Accuracy against mpmath -----------------------------------------------

struct RefRow {
  int n;
  double a[25];
  double lambda[5];
};

const RefRow ref_table[] = {
#include "reference/kaiser_table.inc"
};

TEST(Kaiser, AgreesWithHighPrecisionEigenvalues) {
  // What the stopping rule guarantees, with tol = S 1e-12 / n: on return
  // every pair of columns has |w_j . w_k| < tol / 2, so
  //  - the Gram matrix W'W, similar to A^2, is diagonal up to tol / 2 and
  //    |evals_j^2 - lambda_j^2| <= (n - 1) tol / 2 (Weyl);
  //  - |u_j . u_k| < tol / (2 s_j s_k), s the delivered values;
  //  - to first order in tol, ||A u_j - lambda_j u_j|| <=
  //    sum over k != j of (tol / 2) (1 / s_j + 1 / |s_j - s_k|).
  // Eigenvalues with |lambda| >= 1e3 sqrt(tol) are moreover converged to
  // rounding (the rotations converge quadratically): error in units of
  // eps * max |lambda|.  Smaller ones are resolved only to the Weyl bound.
  struct Worst { double resolved, weyl, orthogonality, residual; } worst[2] = {};
  for (const RefRow& row : ref_table) {
    const int n = row.n;
    double u[25], ev[5], trace, evsum;
    std::copy(row.a, row.a + n * n, u);
    const int fault =
        kzrv::kaiser(StridedMatrix{u, 1, n}, n, n, StridedVector{ev, 1}, trace, evsum);
    EXPECT_EQ(fault, 0);
    Worst& w = worst[n == 3 ? 0 : 1];
    double ss = 0.0;
    for (int i = 0; i < n * n; ++i) ss += row.a[i] * row.a[i];
    const double tol = ss * 1e-12 / n;
    const double big = std::fabs(row.lambda[0]);
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
      const double l = std::fabs(row.lambda[j]);
      sum += l;
      if (l >= 1e3 * std::sqrt(tol)) w.resolved = std::max(w.resolved, std::fabs(ev[j] - l) / (eps * big));
      w.weyl = std::max(w.weyl, std::fabs(ev[j] * ev[j] - l * l) / ((n - 1) * tol / 2 + 8 * eps * big * big));
      if (j > 0) {
        EXPECT_GE(ev[j - 1], ev[j]) << "order of the converged columns";
      }
    }
    EXPECT_NEAR(evsum, sum, 8 * n * eps * big + n * std::sqrt(tol));

    for (int j = 0; j < n; ++j) {
      const double* uj = u + n * j;
      double au[5], rq = 0.0;
      for (int i = 0; i < n; ++i) {
        au[i] = 0.0;
        for (int k = 0; k < n; ++k) au[i] += row.a[i + n * k] * uj[k];
        rq += uj[i] * au[i];
      }
      const double lam = rq < 0.0 ? -ev[j] : ev[j];
      double r2 = 0.0, bound = 16 * eps * big;
      for (int i = 0; i < n; ++i) r2 += (au[i] - lam * uj[i]) * (au[i] - lam * uj[i]);
      for (int k = 0; k < n; ++k) {
        double d = 0.0;
        for (int i = 0; i < n; ++i) d += uj[i] * u[i + n * k];
        if (k == j) {
          EXPECT_NEAR(d, 1.0, 8 * eps);
          continue;
        }
        bound += tol / 2 * (1.0 / ev[j] + 1.0 / std::fabs(ev[j] - ev[k]));
        w.orthogonality = std::max(w.orthogonality, std::fabs(d) / (tol / (2 * ev[j] * ev[k]) + 8 * eps));
      }
      w.residual = std::max(w.residual, std::sqrt(r2) / bound);
    }
  }
  for (int k = 0; k < 2; ++k) {
    std::printf("kaiser order %d: resolved eigenvalues within %.2f eps*|l|max; fractions of the "
                "bounds used: Weyl %.3g, orthogonality %.3g, residual %.3g\n",
                k == 0 ? 3 : 5, worst[k].resolved, worst[k].weyl, worst[k].orthogonality,
                worst[k].residual);
    EXPECT_LT(worst[k].resolved, 8.0);
    EXPECT_LT(worst[k].weyl, 1.0);
    EXPECT_LT(worst[k].orthogonality, 1.0);
    EXPECT_LT(worst[k].residual, 1.0);
  }
}

// ---- Sections of larger arrays ---------------------------------------------

TEST(Kaiser, StridedSectionsTouchNothingElse) {
  // A 5 x 5 matrix of the table laid out with several strides, negative ones
  // among them, inside an array of guard values.  The results must be
  // bit-identical to the contiguous call and no other element may change.
  const RefRow& row = ref_table[std::size(ref_table) - 1];
  ASSERT_EQ(row.n, 5);
  double u0[25], ev0[5], trace0, evsum0;
  std::copy(row.a, row.a + 25, u0);
  const int fault0 = kzrv::kaiser(StridedMatrix{u0, 1, 5}, 5, 5, StridedVector{ev0, 1}, trace0, evsum0);

  struct Layout { std::ptrdiff_t rs, cs, offset, es, eoffset; } layouts[] = {
      {1, 5, 0, 1, 0},      {2, 17, 1, 3, 2},     {-1, 9, 4, -1, 11},
      {9, -1, 4, -2, 13},   {-3, -20, 95, 2, 1},  {1, 20, 7, -3, 14},
  };
  for (const Layout& L : layouts) {
    SCOPED_TRACE(std::to_string(L.rs) + "," + std::to_string(L.cs));
    double buf[100], evb[16];
    for (int i = 0; i < 100; ++i) buf[i] = guard - 1e70 * i;
    for (int i = 0; i < 16; ++i) evb[i] = guard + 1e70 * i;
    const StridedMatrix a{buf + L.offset, L.rs, L.cs};
    const StridedVector e{evb + L.eoffset, L.es};
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 5; ++i) a(i, j) = row.a[(i - 1) + 5 * (j - 1)];
    double trace, evsum;
    const int fault = kzrv::kaiser(a, 7, 5, e, trace, evsum);
    EXPECT_EQ(fault, fault0);
    EXPECT_TRUE(same_bits(trace, trace0));
    EXPECT_TRUE(same_bits(evsum, evsum0));
    bool in_block[100] = {}, in_vector[16] = {};
    for (int j = 1; j <= 5; ++j) {
      EXPECT_TRUE(same_bits(e(j), ev0[j - 1])) << j;
      in_vector[&e(j) - evb] = true;
      for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(same_bits(a(i, j), u0[(i - 1) + 5 * (j - 1)])) << i << "," << j;
        in_block[&a(i, j) - buf] = true;
      }
    }
    for (int i = 0; i < 100; ++i)
      if (!in_block[i]) {
        EXPECT_TRUE(unchanged(buf[i], guard - 1e70 * i)) << i;
      }
    for (int i = 0; i < 16; ++i)
      if (!in_vector[i]) {
        EXPECT_TRUE(unchanged(evb[i], guard + 1e70 * i)) << i;
      }
  }
}

}  // namespace
