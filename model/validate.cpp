// Validation of the second moments of a parameter set.
//
// Party A's covariance matrix of (v, a, w), with var a = 1,
//       | svva  svaa  svwa |
//   M = | svaa  1     sawa |
//       | svwa  sawa  swwa |
// and party B's pair (v, w), with var w = 1, must be admissible: variances
// not negative, correlations within [-1, 1], M positive semidefinite.  The
// tests run in a fixed order and the last failing one names the code; a
// negative variance skips the correlation tests, and the eigenvalue test
// is always made and overrides every other code (it comes first, the others
// only when it passes).
//
// Correlations are formed as quotients, roots taken as pow(x, 0.5): a zero
// variance gives an infinite quotient for a non-zero covariance (the test
// fails) and 0/0 = NaN for a zero one (it passes, as NaN > 1 is false).  A
// NaN passes every sign and bound test and counts as non-zero in the zero
// tests.
//
// The eigenvalue solver delivers absolute eigenvalues and unit vectors u_j;
// the sign of each eigenvalue is taken from the Rayleigh quotient u_j' M u_j
// with M as built, not the solver's overwritten copy.  There is no
// tolerance: an eigenvalue that is 0 in exact arithmetic (a correlation of
// exactly +-1) gives a quotient of rounding size and either sign, or
// exactly 0 when the solver leaves its column zero.
#include "model/validate.hpp"

#include <cmath>

#include "numeric/kaiser.hpp"

namespace kzrv {

namespace {

// True when some eigenvalue of the symmetric 3 x 3 matrix m (by columns)
// comes out below 0.
bool has_negative_eigenvalue(const double (&m)[9]) noexcept {
  double u[9];
  for (int i = 0; i < 9; ++i) u[i] = m[i];
  double ev[3], trace, evsum;
  kaiser3(u, ev, trace, evsum);
  for (int j = 0; j < 3; ++j) {
    const double* uj = u + 3 * j;
    double rq = 0.0;
    for (int i = 0; i < 3; ++i) {
      double mu = 0.0;
      for (int k = 0; k < 3; ++k) mu = mu + m[i + 3 * k] * uj[k];
      rq = rq + uj[i] * mu;
    }
    if (rq < 0.0) return true;
  }
  return false;
}

}  // namespace

std::int32_t validate(const Params& p) noexcept {
  const double m[9] = {p.svva, p.svaa, p.svwa, p.svaa, 1.0, p.sawa, p.svwa, p.sawa, p.swwa};
  if (has_negative_eigenvalue(m)) return bad_not_psd;

  std::int32_t r;
  if (p.svva < 0.0 || p.swwa < 0.0 || p.svvb < 0.0) {
    r = bad_variance;
  } else {
    if (p.svva == 0.0) {
      r = (p.svaa != 0.0 || p.svwa != 0.0) ? bad_va_degenerate : valid_set;
    } else {
      r = std::fabs(p.svaa / std::pow(p.svva, 0.5)) > 1.0 ? bad_corr_va_aa : valid_set;
      if (std::fabs(p.svwa / std::pow(p.swwa * p.svva, 0.5)) > 1.0) r = bad_corr_va_wa;
    }
    if (std::fabs(p.sawa / std::pow(p.swwa, 0.5)) > 1.0) r = bad_corr_aa_wa;
    if (std::fabs(p.svwb / std::pow(p.svvb, 0.5)) > 1.0) r = bad_corr_vb_wb;
  }
  return r;
}

std::int32_t validate(const double* pset, const Layout& layout) noexcept {
  if (!layout.in_range()) return bad_layout;
  return validate(resolve(pset, layout));
}

CheckedSet check_set(const double* pset, const Layout& layout) noexcept {
  if (!layout.is_permutation()) return CheckedSet{bad_layout, Params{}};
  const Params p = resolve(pset, layout);
  for (double v : values_of(p))
    if (!std::isfinite(v)) return CheckedSet{bad_nonfinite, p};
  return CheckedSet{validate(p), p};
}

}  // namespace kzrv
