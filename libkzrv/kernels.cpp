// The normal kernels, the root finder and the eigenvalue solver.  Callbacks
// get the host's context with every abscissa; the matrix of kzrv_kaiser is
// a plain column-major array with a leading dimension.
#include <cmath>
#include <cstdint>
#include <limits>

#include "libkzrv/api.hpp"
#include "normal/bvn.hpp"
#include "normal/bivariate_rational.hpp"
#include "normal/phid.hpp"
#include "numeric/kaiser.hpp"
#include "numeric/zeroin.hpp"

KZRV_API double kzrv_phid(double z) { return kzrv::phid(z); }

namespace {

// A NaN argument has no probability: the bivariate methods would read a
// NaN correlation as 0 in some of their branches.
constexpr bool any_nan(double h, double k, double r) noexcept { return h != h || k != k || r != r; }
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

}  // namespace

KZRV_API double kzrv_bvn(double h, double k, double r) {
  return any_nan(h, k, r) ? not_a_number : kzrv::bvn(h, k, r);
}

KZRV_API double kzrv_cdfbvn(double h, double k, double r) {
  return any_nan(h, k, r) ? not_a_number : kzrv::bvn(-h, -k, r);
}

KZRV_API double kzrv_bvnd(double h, double k, double r) {
  return any_nan(h, k, r) ? not_a_number : kzrv::bivariate_rational(h, k, r);
}

KZRV_API double kzrv_zeroin(kzrv_function f, void* context, double ax, double bx, double abstol,
                            double reltol) {
  return kzrv::zeroin([f, context](double x) { return f(x, context); }, ax, bx, abstol, reltol);
}

KZRV_API std::int32_t kzrv_find_root(kzrv_function f, void* context, double ax, double bx,
                                     double abstol, double reltol, kzrv_root_result* result) {
  // An infinite end leaves no bracket to halve: the half bracket and tol1
  // are infinite at once, and zeroin would stop at an end as if converged.
  // A NaN end is no point at all.  Either is refused, not reported.
  if (f == nullptr || result == nullptr || !std::isfinite(ax) || !std::isfinite(bx))
    return KZRV_ERROR_ARGUMENT;
  std::int64_t evaluations = 0;
  double fa = not_a_number, fb = not_a_number, fx = not_a_number, last_x = not_a_number;
  const double x = kzrv::zeroin(
      [&](double t) {
        const double v = f(t, context);
        if (evaluations == 0) fa = v;
        if (evaluations == 1) fb = v;
        ++evaluations;
        last_x = t;
        fx = v;
        return v;
      },
      ax, bx, abstol, reltol);
  // zeroin answers with a point it evaluated: the last one, or an end.
  const double value = x == last_x ? fx : x == ax ? fa : x == bx ? fb : f(x, context);
  const bool sign_change = (fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0) || fa == 0.0 ||
                           fb == 0.0;
  *result = kzrv_root_result{x, value, evaluations, sign_change ? 1 : 0,
                             sign_change && value == value ? 1 : 0};
  return 0;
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
