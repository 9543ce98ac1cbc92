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

bool kaiser_negative_eigenvalue(const double (&m)[9]) noexcept;

// The pivots of the LDL' factorisation of m + shift I (m by columns, the
// (2, 2) entry 1): true when all three are positive.
bool factors(const double (&m)[9], double shift) noexcept {
  const double a = m[0], b = m[1], c = m[2], e = m[5], f = m[8];
  const double d1 = a + shift;
  if (!(d1 > 0.0)) return false;
  const double l21 = b / d1, l31 = c / d1;
  const double d2 = (m[4] + shift) - l21 * b;
  if (!(d2 > 0.0)) return false;
  const double g = e - l31 * b;
  const double d3 = (f + shift) - l31 * c - g / d2 * g;
  return d3 > 0.0;
}

// The sign test of kaiser3 below, decided first by two factorisations
// where it cannot come out otherwise: +1 when m is positive definite by a
// margin, -1 when it has an eigenvalue below 0 by a margin, 0 when neither
// is certain (near the boundary, and for entries that are not finite).
//
// With s = |a| + 1 + |f| + 2 (|b| + |c| + |e|) >= ||m||_2: a
// floating-point LDL' of a 3 x 3 matrix whose pivots come out positive is
// the exact factorisation of a perturbed matrix, the perturbation of norm
// below 16 eps s = 2^-49 s (eps = 2^-53; the bound gamma_4 |L| D |L'|,
// with |L| D |L'| <= s entrywise by Cauchy-Schwarz).
//   +1: the pivots of m - 2^-40 s I all positive give lambda_min(m) >
//   2^-41 s, and every Rayleigh quotient u' m u of a unit vector, computed
//   with an error below 6 eps s, is then positive: kaiser3 passes.
//   -1: were lambda_min(m) >= -2^-25 s, m + 2^-24 s I would be definite by
//   2^-25 s, far above the perturbation bound, and its factorisation would
//   go through; so a pivot at or below 0 gives lambda_min(m) < -2^-25 s.
//   kaiser3's column for that eigenvalue is A v normalised, whose
//   direction is off by about (rounding of A v) / |lambda|, some
//   1e-14 s / |lambda| < 1e-6, so its Rayleigh quotient is lambda within
//   1e-12 s: below 0, kaiser3 fails.  (The margin is wide on this side on
//   purpose: for |lambda| below about 1e-11 s that direction is noise, and
//   kaiser3 may pass a matrix with a small negative eigenvalue.)
//   0 otherwise: kaiser3 decides.
// As m(2, 2) = 1, s >= 1, so products that underflow err by far less than
// the margins.  A NaN or infinite entry, or s beyond 2^400, goes to
// kaiser3; below that nothing overflows in the factorisation of a matrix
// definite by the margin (its pivots are at least 2^-41 s), so a failure
// means what it says.
int definite_sign(const double (&m)[9]) noexcept {
  const double s = std::fabs(m[0]) + std::fabs(m[4]) + std::fabs(m[8]) +
                   2.0 * (std::fabs(m[1]) + std::fabs(m[2]) + std::fabs(m[5]));
  if (!(s <= 0x1p400)) return 0;  // NaN, inf or so large that products overflow
  if (factors(m, -0x1p-40 * s)) return 1;
  if (!factors(m, 0x1p-24 * s)) return -1;
  return 0;
}

// True when some eigenvalue of the symmetric 3 x 3 matrix m (by columns)
// comes out below 0.
bool has_negative_eigenvalue(const double (&m)[9]) noexcept {
  const int sign = definite_sign(m);
  if (sign != 0) return sign < 0;
  return kaiser_negative_eigenvalue(m);
}

// The exact test: kaiser3's eigenvectors and their Rayleigh quotients.
bool kaiser_negative_eigenvalue(const double (&m)[9]) noexcept {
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
  return check_values(resolve(pset, layout));
}

CheckedSet check_set(const double* pset, const Layout& layout, int q, double v) noexcept {
  if (!layout.is_permutation()) return CheckedSet{bad_layout, Params{}};
  double set[pset_size];
  for (int i = 0; i < pset_size; ++i) set[i] = pset[i];
  set[layout.position[q] - 1] = v;
  return check_values(resolve(set, layout));
}

CheckedSet check_values(const Params& p) noexcept {
  for (double v : values_of(p))
    if (!std::isfinite(v)) return CheckedSet{bad_nonfinite, p};
  return CheckedSet{validate(p), p};
}

}  // namespace kzrv
