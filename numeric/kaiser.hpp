#pragma once

#include <cstddef>
#include <cstdint>

namespace kzrv {

// A matrix addressed through strides counted in elements (either may be
// negative): element (i, j), 1-based, is base[(i-1)*row_stride + (j-1)*col_stride].
struct StridedMatrix {
  double* base;
  std::ptrdiff_t row_stride;
  std::ptrdiff_t col_stride;

  double& operator()(std::int32_t i, std::int32_t j) const noexcept {
    return base[static_cast<std::ptrdiff_t>(i - 1) * row_stride +
                static_cast<std::ptrdiff_t>(j - 1) * col_stride];
  }
};

// A vector addressed through a stride: element j, 1-based, is base[(j-1)*stride].
struct StridedVector {
  double* base;
  std::ptrdiff_t stride;

  double& operator()(std::int32_t j) const noexcept {
    return base[static_cast<std::ptrdiff_t>(j - 1) * stride];
  }
};

// Kaiser's one-sided Jacobi method on the leading n x n block of a real
// symmetric matrix.  On return with code 0 or 2, column j of the block holds
// a unit eigenvector and evals(j) the absolute value of its eigenvalue;
// trace is the trace of the input block and evsum the sum of evals(1..n).
// Returns the fault code: 0 converged, 1 n < 1 or n > nrow (nothing is
// written), 2 ten sweeps without convergence.  Nothing outside the block
// and entries 1..n of evals is read or written.
std::int32_t kaiser(StridedMatrix a, std::int32_t nrow, std::int32_t n, StridedVector evals,
                    double& trace, double& evsum) noexcept;

// The same for n = 3 on a matrix held by columns in a[0..8], with evals in
// evals[0..2], unrolled for the order: bit for bit the results of kaiser()
// on that block whenever the four arguments do not overlap, which they
// must not.
std::int32_t kaiser3(double* a, double* evals, double& trace, double& evsum) noexcept;

}  // namespace kzrv
