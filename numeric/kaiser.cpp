// Eigenvalues and eigenvectors of a small symmetric matrix by Kaiser's
// one-sided Jacobi method.
//
// Plane rotations are applied to pairs of columns (j, k) of A itself until
// every pair is orthogonal: W = A V with V orthogonal and W^T W = V^T A^2 V
// diagonal.  The columns of V are then eigenvectors of A^2, the squared
// column lengths |w_j|^2 its eigenvalues l_j^2, and for an eigenvector v_j
// of A, w_j = l_j v_j: |w_j| = |l_j| and w_j / |w_j| = +-v_j.  (Where both
// +l and -l are eigenvalues of A, their eigenvectors share one eigenspace
// of A^2, and the columns that come out may be any orthonormal basis of it.)
//
// For a pair, with h = w_j . w_k, p = 2h and q = |w_j|^2 - |w_k|^2 (summed
// as (x + y)(x - y) row by row, which keeps q accurate when the lengths are
// close), the rotation by theta with tan 2theta = p / q makes the pair
// orthogonal.  cos 2theta and sin 2theta come from the ratio of the smaller
// to the larger of |p|, |q| (no overflow of p^2 + q^2), theta from the
// half-angle formulas cos theta = sqrt((1 + cos 2theta) / 2) and
// sin theta = sin 2theta / (2 cos theta), which are stable for
// 0 <= 2theta <= pi/2.  For q < 0 the complementary angle is taken by
// exchanging cos theta and sin theta: the longer column then moves to the
// lower index, so a converged result comes out in non-increasing order.
//
// A pair counts as orthogonal when |p| < eps with eps = S 1e-12 / n, S the
// squared Frobenius norm of the input, and q >= 0.  A sweep in which every
// pair counts as orthogonal ends the iteration (code 0); after ten sweeps
// it ends anyway (code 2).  The test is absolute, not relative to the
// column lengths: on return the Gram matrix of the columns, similar to A^2,
// is diagonal to within eps / 2, so |evals_j^2 - l_j^2| <= (n - 1) eps / 2.
// Eigenvalues above about 1e3 sqrt(eps) (1e-3 of the norm) have converged
// to rounding, within a few ulps of the largest; smaller ones are resolved
// only to that bound, and eigenvectors to |u_j . u_k| < eps / (2 l_j l_k).
//
// p = q = 0 without a skip happens only when eps is 0 (S below about
// 5e-312: an all-zero block, or one whose products underflow) or NaN (a NaN
// or infinite input).  The ratio is then 0/0; it is
// taken as 0, its value for a pair of orthogonal columns of equal length,
// and the rotation is the identity.  A zero block thus comes out as zero
// eigenvalues, zero columns and code 2, with no NaN.
#include "numeric/kaiser.hpp"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace kzrv {

namespace {

constexpr double rel_tolerance = 1e-12;
constexpr int max_sweeps = 10;

// Element (i, j), 1-based, of an N x N block stored by columns without gaps.
template <std::int32_t N>
struct Packed {
  double* base;

  double& operator()(std::int32_t i, std::int32_t j) const noexcept {
    return base[(i - 1) + N * (j - 1)];
  }
};

// The method on the n x n block of a, n >= 1.  The order is a run-time
// std::int32_t or, as a std::integral_constant, a compile-time one, for
// which the loops over rows unroll and every index is a constant.  Either
// way the arithmetic is this one text, performed in this order.
template <class Matrix, class Order>
std::int32_t jacobi(Matrix a, Order order, StridedVector evals, double& trace,
                    double& evsum) noexcept {
  const std::int32_t n = order;
  std::int32_t fault = 0;
  double tr = 0.0;
  double ss = 0.0;
  for (std::int32_t j = 1; j <= n; ++j) {
    tr = tr + a(j, j);
    for (std::int32_t i = 1; i <= n; ++i) ss = ss + a(i, j) * a(i, j);
  }
  trace = tr;
  const double eps = ss * rel_tolerance / static_cast<double>(n);
  // In 64 bits: n (n - 1) leaves the 32-bit range from n = 46342.
  const std::int64_t npairs = static_cast<std::int64_t>(n) * (n - 1) / 2;

  for (int sweep = 0;;) {
    std::int64_t skips_left = npairs;
    bool converged = false;
    for (std::int32_t j = 1; j < n && !converged; ++j) {
      for (std::int32_t k = j + 1; k <= n; ++k) {
        double h = 0.0, q = 0.0;
        for (std::int32_t i = 1; i <= n; ++i) {
          const double x = a(i, j), y = a(i, k);
          h = h + x * y;
          q = q + (x + y) * (x - y);
        }
        const double p = h + h;

        if (std::fabs(p) < eps && q >= 0.0) {
          skips_left = skips_left - 1;
          if (skips_left <= 0) {
            converged = true;
            break;
          }
          continue;
        }

        const double ap = std::fabs(p), aq = std::fabs(q);
        double c, s;
        if (ap <= aq) {
          const double t = aq > 0.0 ? ap / aq : 0.0;  // 0/0 only for p = q = 0
          c = 1.0 / std::sqrt(1.0 + t * t);
          s = t * c;
        } else {
          const double t = aq / ap;
          s = 1.0 / std::sqrt(1.0 + t * t);
          c = t * s;
        }
        double ch = std::sqrt((1.0 + c) * 0.5);
        double sh = s / (ch + ch);
        if (q < 0.0) {
          const double tmp = ch;
          ch = sh;
          sh = tmp;
        }
        if (p < 0.0) sh = -sh;

        for (std::int32_t i = 1; i <= n; ++i) {
          const double x = a(i, j), y = a(i, k);
          a(i, j) = x * ch + y * sh;
          a(i, k) = y * ch - x * sh;
        }
      }
    }
    if (converged) break;
    sweep = sweep + 1;
    if (sweep >= max_sweeps) {
      fault = 2;
      break;
    }
  }

  double sum = 0.0;
  for (std::int32_t j = 1; j <= n; ++j) {
    double len2 = 0.0;
    for (std::int32_t i = 1; i <= n; ++i) len2 = len2 + a(i, j) * a(i, j);
    const double len = std::sqrt(len2);
    evals(j) = len;
    sum = sum + len;
  }
  evsum = sum;

  for (std::int32_t j = 1; j <= n; ++j) {
    const double e = evals(j);
    const double f = e > 0.0 ? 1.0 / e : 0.0;
    for (std::int32_t i = 1; i <= n; ++i) a(i, j) = a(i, j) * f;
  }
  return fault;
}

}  // namespace

std::int32_t kaiser(StridedMatrix a, std::int32_t nrow, std::int32_t n, StridedVector evals,
                    double& trace, double& evsum) noexcept {
  if (n < 1 || n > nrow) return 1;
  return jacobi(a, n, evals, trace, evsum);
}

// On a local copy, which the outputs cannot overlap: it can stay in registers.
std::int32_t kaiser3(double* a, double* evals, double& trace, double& evsum) noexcept {
  double w[9];
  for (int i = 0; i < 9; ++i) w[i] = a[i];
  const std::int32_t fault = jacobi(Packed<3>{w}, std::integral_constant<std::int32_t, 3>{},
                                    StridedVector{evals, 1}, trace, evsum);
  for (int i = 0; i < 9; ++i) a[i] = w[i];
  return fault;
}

}  // namespace kzrv
