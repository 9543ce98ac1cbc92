// The normal kernels, the root finder and the eigenvalue solver.  Callbacks
// get the host's context with every abscissa; the matrix of kzrv_kaiser is
// a plain column-major array with a leading dimension.
#include <cstdint>
#include <limits>

#include "libkzrv/api.hpp"
#include "normal/bvn.hpp"
#include "normal/phid.hpp"
#include "numeric/kaiser.hpp"
#include "numeric/zeroin.hpp"

KZRV_API double kzrv_phid(double z) { return kzrv::phid(z); }

KZRV_API double kzrv_bvn(double h, double k, double r) { return kzrv::bvn(h, k, r); }

KZRV_API double kzrv_cdfbvn(double h, double k, double r) { return kzrv::bvn(-h, -k, r); }

KZRV_API double kzrv_zeroin(kzrv_function f, void* context, double ax, double bx, double abstol,
                            double reltol) {
  return kzrv::zeroin([f, context](double x) { return f(x, context); }, ax, bx, abstol, reltol);
}

// The solver checks n against its row count only; a leading dimension
// beyond the int32 range cannot be smaller than an int32 n.
KZRV_API std::int32_t kzrv_kaiser(double* a, std::int64_t lda, std::int32_t n, double* evals,
                                  double* trace, double* evsum) {
  constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();
  const std::int32_t nrow = static_cast<std::int32_t>(lda > int32_max ? int32_max : lda < 0 ? 0 : lda);
  double t = 0.0, s = 0.0;
  const std::int32_t fault = kzrv::kaiser(kzrv::StridedMatrix{a, 1, static_cast<std::ptrdiff_t>(lda)},
                                          nrow, n, kzrv::StridedVector{evals, 1}, t, s);
  if (fault != 1) {
    if (trace != nullptr) *trace = t;
    if (evsum != nullptr) *evsum = s;
  }
  return fault;
}
