// T(h; R) = P(X1 < h1, X2 < h2, X3 < h3), X standard normal with
// correlation matrix R, by Plackett's identity along a straight path of
// matrices.
//
// Plackett's identity: dT/dr_ij = phi2(h_i, h_j; r_ij) Phi(u_k), where
// phi2 is the bivariate normal density and u_k the standardised limit of
// X_k given X_i = h_i, X_j = h_j.  With corr(i, j) = s, corr(i, k) = p,
// corr(j, k) = q and w = (1 - s)(1 + s),
//   u_k = (h_k w - (p - s q) h_i - (q - s p) h_j) / sqrt(w D),
//   D = det R = (1 - s^2)(1 - p^2) - (q - s p)^2.
// Let (a, b) be the pair of largest |correlation| and c the third
// variable.  Along R(t), t in [0, 1], keep r_ab and scale the other two,
// r_ac(t) = t r_ac and r_bc(t) = t r_bc.  At t = 0 X_c is independent of
// (X_a, X_b), so
//   T = Phi(h_c) Phi2(h_a, h_b; r_ab)
//       + int_0^1 r_ac phi2(h_a, h_c; t r_ac) Phi(u_b(t))
//                + r_bc phi2(h_b, h_c; t r_bc) Phi(u_a(t)) dt.
// R(t) is a convex combination of two positive semidefinite matrices, so
// D(t) >= 0 on the whole path; keeping the largest correlation keeps
// |t r_ac|, |t r_bc| <= |r_ab| < 1, so the densities stay bounded, and
// only a nearly singular R gives the integrand a boundary layer at t = 1
// (there u -> +-inf like 1 / sqrt(D(t))).  The base term is the rational
// bivariate routine (absolute error below 3e-16), one call a point.
//
// The integral: globally adaptive Gauss-Legendre, 20 points a panel with
// the 12-point rule beside it; the larger estimate |G20 - G12| is bisected
// until their sum is at most 4e-17 (a bound on G12's error, so G20 is far
// below it), at most 128 panels.  A panel whose estimate is at the
// rounding level of its own sum is not split further.  Exponents are
// formed without cancellation: h^2 - 2 s h k + k^2 = (h - k)^2 + 2 (1 - s)
// h k for s >= 0 (and with h + k for s < 0), and D as a product less a
// square.
//
// Error, measured against mpmath (tests/reference/gen_tvnd.py: its tables
// of the ordinary, degenerate, infinite, nearly singular, |r| -> 1 and
// tail cases): below 3e-16 absolute (trivariate_abs_error, accuracy.hpp).
// The result is clamped to [0, 1], where only rounding can take it.
//
// Limits: -inf (or below -38.5, where Phi rounds to 0) gives 0; +inf (or
// above 38.5) drops its variable, leaving a bivariate or Phi.  |r_ab| = 1:
// X_b = +-X_a, and T is a bivariate probability of X_a and X_c.
#include "normal/trivariate_plackett.hpp"

#include <cmath>
#include <limits>

#include "normal/bivariate_rational.hpp"
#include "numeric/double_double.hpp"

namespace kzrv {
namespace {

constexpr double inv_sqrt2 = 0.7071067811865476;
constexpr double inv_2pi = 0.15915494309189535;
constexpr double far = 38.5;
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// D below this (relative to 1) is a rounding of a singular matrix.
constexpr double singular_slack = 16 * std::numeric_limits<double>::epsilon();
// Where the path's arithmetic is double-double (integrand_in).
constexpr double paired_above = 0.9;
constexpr double paired_det_below = 0.1;

#include "normal/rational_rules.inc"

inline double lower_phi(double z) noexcept { return 0.5 * std::erfc(-z * inv_sqrt2); }
inline double lower2(double h, double k, double r) noexcept {
  return bivariate_rational(-h, -k, r);
}

// The arithmetic of the path in doubles (Plain) or double-double (Pair),
// with the same expressions.
struct Plain {
  double v;
  explicit Plain(double x) noexcept : v(x) {}
  friend Plain operator+(Plain a, Plain b) noexcept { return Plain(a.v + b.v); }
  friend Plain operator-(Plain a, Plain b) noexcept { return Plain(a.v - b.v); }
  friend Plain operator*(Plain a, Plain b) noexcept { return Plain(a.v * b.v); }
  friend Plain operator*(Plain a, double b) noexcept { return Plain(a.v * b); }
  friend double value(Plain a) noexcept { return a.v; }
  friend Plain times(double a, double b, Plain*) noexcept { return Plain(a * b); }
};
struct Pair {
  dd::DD v;
  explicit Pair(double x) noexcept : v(dd::exact(x)) {}
  explicit Pair(dd::DD x) noexcept : v(x) {}
  friend Pair operator+(Pair a, Pair b) noexcept { return Pair(a.v + b.v); }
  friend Pair operator-(Pair a, Pair b) noexcept { return Pair(a.v - b.v); }
  friend Pair operator*(Pair a, Pair b) noexcept { return Pair(a.v * b.v); }
  friend Pair operator*(Pair a, double b) noexcept { return Pair(a.v * b); }
  friend double value(Pair a) noexcept { return dd::value(a.v); }
  friend Pair times(double a, double b, Pair*) noexcept { return Pair(dd::two_prod(a, b)); }
};

// phi2(h, k; s) with w = 1 - s^2: h^2 - 2 s h k + k^2 is formed as
// (h - k)^2 + 2 (1 - s) h k for s >= 0 (with h + k for s < 0), without the
// cancellation near s = +-1.
template <class Real>
double density2(double h, double k, Real s, Real w) noexcept {
  const Real one = Real(1.0);
  double q;
  if (value(s) >= 0.0) {
    const double d = h - k;
    q = d * d + 2.0 * value(one - s) * h * k;
  } else {
    const double d = h + k;
    q = d * d - 2.0 * value(one + s) * h * k;
  }
  const double wv = value(w);
  return inv_2pi / std::sqrt(wv) * std::exp(-q / (2.0 * wv));
}

// Phi(num / sqrt(wd)), with the step it tends to where wd = 0.
inline double conditional(double num, double wd) noexcept {
  if (wd > 0.0) return lower_phi(num / std::sqrt(wd));
  return num > 0.0 ? 1.0 : num < 0.0 ? 0.0 : 0.5;
}

struct Path {
  double ha, hb, hc;  // limits: the kept pair (a, b), then c
  double r;           // r_ab, kept
  double rac, rbc;    // scaled by t
  bool paired;        // the path's arithmetic in double-double
};

// Along the path: the correlations s1 = t r_ac, s2 = t r_bc, the
// densities' w = 1 - s^2, D and the conditional limits' numerators.  Near
// a singular matrix, or with a correlation near +-1, these are small
// differences of products of order 1 (D and the numerators second order in
// the distance to singularity), and their rounding in doubles would
// dominate both the integrand and the error estimate: there (Path::paired)
// they are formed in double-double, elsewhere in doubles.
template <class Real>
double integrand_in(const Path& p, double t) noexcept {
  const Real one = Real(1.0);
  const Real s1 = times(t, p.rac, static_cast<Real*>(nullptr));
  const Real s2 = times(t, p.rbc, static_cast<Real*>(nullptr));
  const Real wr = one - times(p.r, p.r, static_cast<Real*>(nullptr));
  const Real w1 = one - s1 * s1, w2 = one - s2 * s2;
  const Real e = s2 - s1 * p.r;
  double d = value(wr * w1 - e * e);
  if (d < 0.0) d = 0.0;
  double f = 0.0;
  if (p.rac != 0.0) {
    const Real nb = w1 * p.hb - (Real(p.r) - s1 * s2) * p.ha - e * p.hc;
    f += p.rac * density2(p.ha, p.hc, s1, w1) * conditional(value(nb), value(w1) * d);
  }
  if (p.rbc != 0.0) {
    const Real na = w2 * p.ha - (Real(p.r) - s2 * s1) * p.hb - (s1 - s2 * p.r) * p.hc;
    f += p.rbc * density2(p.hb, p.hc, s2, w2) * conditional(value(na), value(w2) * d);
  }
  return f;
}

double integrand(const Path& p, double t) noexcept {
  return p.paired ? integrand_in<Pair>(p, t) : integrand_in<Plain>(p, t);
}

struct Panel {
  double a, b, value, error;
};

Panel rule(const Path& p, double a, double b, int& evaluations) noexcept {
  const double h = b - a;
  double g20 = 0.0, g12 = 0.0, size = 0.0;
  for (int i = 0; i < 20; ++i) {
    const double f = integrand(p, a + h * legendre20_z[i]);
    g20 += legendre20_w[i] * f;
    size += legendre20_w[i] * std::fabs(f);
  }
  for (int i = 0; i < 12; ++i) g12 += legendre12_w[i] * integrand(p, a + h * legendre12_z[i]);
  evaluations += 32;
  double error = std::fabs(g20 - g12) * h;
  // Below the rounding of the sums themselves nothing is gained by bisecting.
  if (error <= 64 * std::numeric_limits<double>::epsilon() * size * h) error = 0.0;
  if (!(error == error)) error = 0.0;  // a NaN integrand stays NaN in the value
  return Panel{a, b, g20 * h, error};
}

double integral(const Path& p, int& evaluations) noexcept {
  Panel panels[trivariate_path::max_panels];
  int n = 1;
  panels[0] = rule(p, 0.0, 1.0, evaluations);
  double total_error = panels[0].error;
  while (total_error > trivariate_path::tolerance && n < trivariate_path::max_panels) {
    int worst = 0;
    for (int i = 1; i < n; ++i)
      if (panels[i].error > panels[worst].error) worst = i;
    const Panel old = panels[worst];
    const double mid = 0.5 * (old.a + old.b);
    if (!(mid > old.a && mid < old.b)) break;  // no room left to bisect
    panels[worst] = rule(p, old.a, mid, evaluations);
    panels[n] = rule(p, mid, old.b, evaluations);
    ++n;
    total_error = 0.0;
    for (int i = 0; i < n; ++i) total_error += panels[i].error;
  }
  // Summed in the order of t, so the result does not depend on the order
  // of bisection beyond the panels themselves.
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += panels[i].value;
  return sum;
}

double clamp_probability(double p) noexcept { return p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p; }

double trivariate(const double limit[3], const double correl[3], int& evaluations) noexcept {
  double h[3] = {limit[0], limit[1], limit[2]};
  // corr(X_i, X_j) by pair: (0, 1) r21, (0, 2) r31, (1, 2) r32.
  const double r01 = correl[0], r02 = correl[1], r12 = correl[2];
  for (int i = 0; i < 3; ++i)
    if (h[i] != h[i] || correl[i] != correl[i] || std::fabs(correl[i]) > 1.0) return not_a_number;
  {
    // Positive semidefinite: the 2 x 2 minors are, so D >= 0 decides.
    const double e = r12 - r01 * r02;
    const double d = (1.0 - r01) * (1.0 + r01) * ((1.0 - r02) * (1.0 + r02)) - e * e;
    if (d < -singular_slack) return not_a_number;
  }
  for (double x : h)
    if (x < -far) return 0.0;
  const auto corr = [&](int i, int j) {
    const int lo = i < j ? i : j, hi = i < j ? j : i;
    return lo == 0 ? (hi == 1 ? r01 : r02) : r12;
  };
  int kept[3], nk = 0;
  for (int i = 0; i < 3; ++i)
    if (!(h[i] > far)) kept[nk++] = i;
  if (nk == 0) return 1.0;
  if (nk == 1) return lower_phi(h[kept[0]]);
  if (nk == 2) return clamp_probability(lower2(h[kept[0]], h[kept[1]], corr(kept[0], kept[1])));

  // The pair of largest |correlation| is (a, b); ties go to the first of
  // (0, 1), (0, 2), (1, 2).
  int a = 0, b = 1, c = 2;
  if (std::fabs(r02) > std::fabs(r01) && std::fabs(r02) >= std::fabs(r12)) {
    a = 0, b = 2, c = 1;
  } else if (std::fabs(r12) > std::fabs(r01) && std::fabs(r12) > std::fabs(r02)) {
    a = 1, b = 2, c = 0;
  }
  const double r = corr(a, b), rac = corr(a, c), rbc = corr(b, c);
  if (r == 1.0) return clamp_probability(lower2(std::fmin(h[a], h[b]), h[c], rac));
  if (r == -1.0) {
    // X_b = -X_a: -h_b < X_a < h_a.
    if (!(h[a] > -h[b])) return 0.0;
    return clamp_probability(lower2(h[a], h[c], rac) - lower2(-h[b], h[c], rac));
  }
  const double base = lower_phi(h[c]) * lower2(h[a], h[b], r);
  if (rac == 0.0 && rbc == 0.0) return clamp_probability(base);
  // Doubles serve a well-conditioned matrix; double-double the rest.
  const double e = rbc - r * rac;
  const double det = (1.0 - r) * (1.0 + r) * ((1.0 - rac) * (1.0 + rac)) - e * e;
  const bool paired = std::fabs(r) > paired_above || det < paired_det_below;
  const Path p{h[a], h[b], h[c], r, rac, rbc, paired};
  return clamp_probability(base + integral(p, evaluations));
}

}  // namespace

double trivariate_plackett(const double limit[3], const double correl[3]) noexcept {
  int evaluations = 0;
  return trivariate(limit, correl, evaluations);
}

namespace trivariate_path {

int evaluations(const double limit[3], const double correl[3]) noexcept {
  int n = 0;
  trivariate(limit, correl, n);
  return n;
}

}  // namespace trivariate_path

}  // namespace kzrv
