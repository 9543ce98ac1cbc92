// L(h, k, r) = P(X > h, Y > k), X and Y standard normal with correlation
// r, with no sine, arcsine or libm exponential: the refined model's routine.
//
// The arcsine form, |r| < 0.95 (where the tail form below is not taken):
//   L = Q(h) Q(k) + 1/(2 pi) int_0^asin(r) exp(-(h^2 + k^2 - 2 h k sin t) / (2 cos^2 t)) dt,
// Q(z) = P(X > z) = erfc(z / sqrt 2) / 2.  With t = 2 atan(u),
// sin t = 2u / (1 + u^2), cos t = (1 - u^2) / (1 + u^2), the integrand is
// rational in u under the exponential:
//   L = Q(h) Q(k) + 1/pi int_0^U exp(E(u)) / (1 + u^2) du,
//   E(u) = -(1 + u^2) ((h^2 + k^2)/2 (1 + u^2) - 2 h k u) / (1 - u^2)^2,
//   U = tan(asin(r) / 2) = r / (1 + sqrt((1 - r)(1 + r))),
// integrated by Gauss-Legendre on [0, U] with 4, 8, 12, 16 or 20 points as
// |r| grows (rational_rule_below).  One division per node: with
// D = 1 / ((1 + u^2)(1 - u^2)^2), E = -(1 + u^2)^2 (...) D and
// 1 / (1 + u^2) = (1 - u^2)^2 D.  At r = 0 the integral vanishes and L is
// the product Q(h) Q(k) itself.
//
// The tail form, |r| < 1 and h + k > 0 (there L(h, k, -1) = 0): Plackett's
// identity from r = -1, L = int_-1^r phi2(h, k; s) ds, has a positive
// integrand, so no digit is lost to the cancellation of Q(h) Q(k) against
// the integral when L is far below Q(h) Q(k) at r < 0, nor to a steep
// integrand at r > 0.  With beta = (h + k)^2 / 4, gamma = (h - k)^2 / 4 and
// t = 1 / (1 + s),
//   phi2 ds = exp(-beta t - gamma t / (2t - 1)) / (2 pi t sqrt(2t - 1)) dt,
// t from t0 = 1 / (1 + r) to infinity.  Put t = t0 + tau, w0 = 2 t0 - 1 =
// (1 - r) / (1 + r), w = w0 + 2 tau and lambda = beta - gamma / w0^2 (the
// exponent's slope at tau = 0); then exactly
//   L = 1/(2 pi) int_0^inf exp(-lambda tau)
//         exp(E0 - 2 gamma tau^2 / (w w0^2)) / (t sqrt(w)) dtau,
//   E0 = -beta / (1 + r) - gamma / (1 - r)   (the exponent at s = r),
// and Gauss-Laguerre with 16 points in y = lambda tau integrates it.  The
// rest of the integrand is analytic up to w = 0, at distance
// rho = lambda w0 / 2 in y (the reach), so the rule converges fast once
// rho is large; the form is taken where rho >= rational_laguerre_from.
// rho >= h k / 2 at r <= 0, so large cancellation factors Q(h) Q(k) / L
// (which grow like exp(|r| h k)) are all met there.  Its relative error is
// about |E0| eps beyond that of the rule, the rounding of the exponent.
//
// The orthant beside, where the tail form does not reach but it would
// for (-h, k, -r) (k - h > 0): L(h, k, r) = Q(k) - L(-h, k, -r), and by
// symmetry Q(h) - L(h, -k, -r).  Its reach (k - r h)(r k - h) / (2 (1 - r^2))
// >= 10 puts the conditional mean r k of X given Y = k above h, so that the
// mirrored probability is below about half of Q(k) and the difference loses
// at most a bit: relative accuracy where one limit is large and the other
// is not (k r > h), where the arcsine form's rules, chosen for |h|, |k|
// <= 8, hold the integral to an absolute error only.  Q(k) is normal_upper
// (normal_tail.cpp), whose argument's rounding is corrected.
//
// 0.95 <= |r| < 1 otherwise: the expansion about perfect correlation of
// bvnd.cpp, for r < 0 reflected to k' = -k, its remainder integrated by
// the 20-point rule on [0, a], a^2 = 1 - r^2.  (1 - sqrt(1 - x^2) is
// formed as x^2 / (1 + sqrt(1 - x^2)), without cancellation, and one
// division per node gives 1 / x^2, 1 / sqrt(1 - x^2) and
// 1 / (1 + sqrt(1 - x^2))^2.)  Each of the three parts is dropped when its
// exponent is -100 or less.
// |r| >= 1: Q(max(h, k)) for r > 0, max(0, Q(h) - Q(-k)) for r < 0.
//
// Error, measured by bench/rational_switches.cpp (the worst over h, k on
// [-8, 8] in steps of 1/16 and |r| in steps of 1/1024, against a
// converged long-double quadrature): the rules of 4, 8, 12 and 16 points
// hold the integral to 6.2e-17, 3.6e-17, 3.7e-17 and 5.3e-17 up to their
// switches 0.085, 0.47, 0.73 and 0.86, and 20 points to 9.9e-17 up to 0.95
// (each rule first exceeds 1e-16 at 0.089, 0.49, 0.77, 0.89 and 0.95).
// The tail form's relative error (h, k in steps of 1/8, both signs of r):
// 1.6e-13 at reach 8 to 10, 1.3e-14 from 10 to 24, 2.4e-14 to 48, and
// 1.9e-13 beyond, where |E0| reaches several hundred; its values there lie
// below 1e-8, with absolute errors below 2e-22.  Against mpmath
// (tests/unit/bivariate_rational_test.cpp): absolute error below 2.3e-16 in
// every regime; relative error below 1e-13 where the tail form is taken
// and below 1e-12 at 0 < r < 0.95 in the arcsine form (5e-13 where its
// integrand steepens just below the tail form's reach).  Over 10^6 random
// points (h, k on [-3, 3], bench/rational_accuracy.cpp against a
// long-double reference checked against mpmath): 2.65e-16, bvnd 3.0e-16.
// Where a small value is a difference of larger terms (r < 0 below the
// tail form's reach, |r| >= 0.95) the error is absolute only.  Against
// mpmath deep in the tails (tests/unit/tails_test.cpp, values down to
// 1e-1000 through log_bivariate_rational): the tail forms and the orthant
// beside them to refined_tail_rel_error (accuracy.hpp), measured 1.9e-16
// in the logarithm; between them (h near r k with k large, neither
// reaching) the conditional form below, to the same bound (the arcsine
// form there had 2.7e-11 at (2, 12, 0.2) and, scaled beyond the underflow,
// 4.4e-9 at (38.4, 40, 0.949)).  Where both limits are large and |r| >=
// 0.95 below the tail form's reach (30, 30.5, 0.96, say) the value is still
// the expansion's, accurate in absolute terms only.
//
// The logarithm, log_bivariate_rational: log of the value where that is
// at least 1e-280; below, the same regimes with the exponential factored
// out: E0 + log S for the tail form (L = exp(E0) S), log Q(k) + log1p(-T / Q(k))
// for the orthant beside, log Q(h) + log Q(k) at r = 0, and the arcsine
// form with its largest exponent factored out.
//
// Bits: the nodes are processed four at a time in fixed lanes
// (exp_lanes.hpp), each lane's operations are IEEE operations on its own
// node, and the lanes are summed in one fixed order ((l0 + l1) + (l2 +
// l3)) after the node loop: the result does not depend on whether the
// compiler lowers the lanes to AVX, SSE2 or scalar code.  The code is
// compiled twice on x86, for AVX2 and for the base of the architecture
// (SSE2), and chosen at run time by __builtin_cpu_supports; the test and
// the fuzz target check both give the same bits.  No fused multiply-add
// (contraction is off, and the AVX2 code does not enable FMA), no
// fast-math; erfc and sqrt are the only library calls (sqrt is correctly
// rounded everywhere; erfc is the platform's, as in upper_partials).
//
// A correlation that is not a number gives 0; a NaN limit gives NaN.
// Infinite limits, and finite ones so far out that the formulas overflow
// into NaN, take the limit values of bivariate_limits.hpp.
#include "normal/bivariate_rational.hpp"

#include <cmath>

#include "normal/bivariate_limits.hpp"
#include "normal/near_one.hpp"
#include "normal/exp_lanes.hpp"
#include "normal/normal_tail.hpp"

namespace kzrv {
namespace {

using lanes::f64x4;

constexpr double inv_pi = 0.3183098861837907;
constexpr double inv_2pi = 0.15915494309189535;
constexpr double inv_sqrt2 = 0.7071067811865476;
constexpr double cut = -100.0;

#include "normal/rational_rules.inc"

inline double upper_tail(double z) noexcept { return 0.5 * std::erfc(z * inv_sqrt2); }

[[gnu::always_inline]] inline double sum_lanes(f64x4 v) noexcept {
  return (v[0] + v[1]) + (v[2] + v[3]);
}

// sum w_i exp(E(U z_i)) / (1 + (U z_i)^2) over a rule of N points on [0, 1].
template <int N>
[[gnu::always_inline]] inline double arcsine_sum(const double* z, const double* w, double U,
                                                 double hs, double hk2) noexcept {
  // In stages over all the nodes (exponents, then exponentials, then the
  // sum in node order), so that the exponentials, independent of each
  // other, run side by side.
  constexpr int V = N / 4;
  f64x4 e[V], g[V];
  for (int j = 0; j < V; ++j) {
    const f64x4 u = U * lanes::load(z + 4 * j);
    const f64x4 p = 1.0 + u * u;
    const f64x4 m = (1.0 - u) * (1.0 + u);
    const f64x4 mm = m * m;
    const f64x4 d = 1.0 / (p * mm);
    e[j] = -(p * p) * (hs * p - hk2 * u) * d;
    g[j] = mm * d;
  }
  for (int j = 0; j < V; ++j) e[j] = lanes::exp(e[j]);
  f64x4 acc = lanes::splat(0.0);
  for (int j = 0; j < V; ++j) acc = acc + lanes::load(w + 4 * j) * (e[j] * g[j]);
  return sum_lanes(acc);
}

[[gnu::always_inline]] inline double arcsine(double h, double k, double r, double qh, double ar) noexcept {
  const double U = r / (1.0 + std::sqrt((1.0 - r) * (1.0 + r)));
  const double hs = (h * h + k * k) * 0.5;
  const double hk2 = 2.0 * h * k;
  double s;
  if (ar < rational_rule_below[0]) {
    s = arcsine_sum<4>(legendre4_z, legendre4_w, U, hs, hk2);
  } else if (ar < rational_rule_below[1]) {
    s = arcsine_sum<8>(legendre8_z, legendre8_w, U, hs, hk2);
  } else if (ar < rational_rule_below[2]) {
    s = arcsine_sum<12>(legendre12_z, legendre12_w, U, hs, hk2);
  } else if (ar < rational_rule_below[3]) {
    s = arcsine_sum<16>(legendre16_z, legendre16_w, U, hs, hk2);
  } else {
    s = arcsine_sum<20>(legendre20_z, legendre20_w, U, hs, hk2);
  }
  return U * s * inv_pi + qh * upper_tail(k);
}

// sqrt lane by lane (correctly rounded, as the scalar sqrt).
[[gnu::always_inline]] inline f64x4 sqrt4(f64x4 v) noexcept {
  return f64x4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
}

// The tail form's parameters, |r| < 1, h + k > 0.
struct Tail {
  double lambda, w0, t0, e0, g2;
};

// The reach rho = lambda w0 / 2 = (beta (1 - r)^2 - gamma (1 + r)^2) /
// (2 (1 - r) (1 + r)) at least rational_laguerre_from, |r| < 1, decided
// without a division.
inline bool reaches(double h, double k, double r) noexcept {
  const double s = h + k, d = h - k;
  const double opr = 1.0 + r, omr = 1.0 - r;
  return (s * s * (omr * omr) - d * d * (opr * opr)) * 0.125 >=
         rational_laguerre_from * (opr * omr);
}

inline Tail tail(double h, double k, double r) noexcept {
  const double s = h + k, d = h - k;
  const double beta = s * s * 0.25, gamma = d * d * 0.25;
  const double opr = 1.0 + r, omr = 1.0 - r;
  const double io = 1.0 / opr, im = 1.0 / omr;
  const double iw = opr * im;  // 1 / w0
  return Tail{beta - gamma * (iw * iw), omr * io, io, -beta * io - gamma * im,
              2.0 * gamma * (iw * iw)};
}

[[gnu::always_inline]] inline double from_minus_one(const Tail& t) noexcept {
  const double il = 1.0 / t.lambda;
  f64x4 e[4], g[4];
  for (int j = 0; j < 4; ++j) {
    const f64x4 tau = il * lanes::load(laguerre16_y + 4 * j);
    const f64x4 w = t.w0 + 2.0 * tau;
    e[j] = t.e0 - t.g2 * tau * tau / w;
    g[j] = (t.t0 + tau) * sqrt4(w);
  }
  for (int j = 0; j < 4; ++j) e[j] = lanes::exp(e[j]);
  f64x4 acc = lanes::splat(0.0);
  for (int j = 0; j < 4; ++j) acc = acc + lanes::load(laguerre16_w + 4 * j) * (e[j] / g[j]);
  return il * inv_2pi * sum_lanes(acc);
}

[[gnu::always_inline]] inline double high_correlation(double h, double k, double r, double qh) noexcept {
  const double ar = std::fabs(r);
  double hk = h * k;
  if (r < 0.0) {
    k = -k;
    hk = -hk;
  }
  double bcorr = 0.0;
  if (ar < 1.0) {
    const bivariate::NearOne n1 = bivariate::near_one_terms(
        h, k, hk, r, cut, [](double z) { return lanes::exp(z); }, upper_tail);
    const double a = n1.a, bs = n1.bs, c = n1.c, d = n1.d;
    double t = n1.t;
    // In stages, as in arcsine_sum.  A node whose exponent is at or
    // below the cut is dropped; it is computed at exponent 0 instead, so
    // that no product of tiny numbers falls into the subnormal range
    // (slow on every processor).
    f64x4 q[5], z[5], g[5], pz[5];
    decltype(q[0] > cut) kept[5];
    for (int j = 0; j < 5; ++j) {
      const f64x4 xm = a * lanes::load(legendre20_z + 4 * j);
      const f64x4 xs = xm * xm;
      const f64x4 rs = sqrt4(1.0 - xs);
      const f64x4 oo = (1.0 + rs) * (1.0 + rs);
      // One division: D = 1 / (xs rs (1 + rs)^2) gives 1 / xs, 1 / rs and
      // 1 / (1 + rs)^2.
      const f64x4 dd = 1.0 / (xs * rs * oo);
      const f64x4 qj = -(bs * (rs * oo * dd) + hk) * 0.5;
      kept[j] = qj > cut;
      q[j] = lanes::select(kept[j], qj, lanes::splat(0.0));
      z[j] = -0.5 * hk * (xs * xs * rs * dd);
      g[j] = xs * oo * dd;
      pz[j] = 1.0 + c * xs * (1.0 + d * xs);
    }
    for (int j = 0; j < 5; ++j) {
      q[j] = lanes::exp(q[j]);
      z[j] = lanes::exp(z[j]);
    }
    f64x4 acc = lanes::splat(0.0);
    for (int j = 0; j < 5; ++j)
      acc = acc + lanes::load(legendre20_w + 4 * j) *
                      lanes::select(kept[j], q[j] * (z[j] * g[j] - pz[j]), lanes::splat(0.0));
    t = t + a * sum_lanes(acc);
    bcorr = -t * inv_2pi;
  }
  if (r > 0.0) return bcorr + (h > k ? qh : upper_tail(k));
  const double diff = qh - upper_tail(k);
  return diff >= 0.0 ? diff - bcorr : 0.0 - bcorr;
}

// The conditional form, between the tail forms where one limit is large:
// with K = max(h, k), H the other, s = sqrt(1 - r^2),
//   L = int_K^inf phi(y) Q((H - r y) / s) dy
//     = phi(K) / lambda  sum_i w_i exp((lambda - K) t_i - t_i^2 / 2) Q(z0 - a t_i),
// t_i = y_i / lambda on the 16-point Gauss-Laguerre rule, z0 = (H - r K) / s,
// a = r / s and lambda = K - a phi(z0) / Q(z0), the slope of the
// integrand's logarithm at y = K.  What is left of the integrand after
// exp(-lambda t) has the curvature (1 + a^2 ...) t^2 / 2 <= t^2 / (2 s^2),
// so the rule converges once lambda s is large: taken from lambda s >= 10.
struct Conditional {
  bool taken;
  double lambda, sum;  // L = phi(K) sum / lambda
  double big;          // K
};

constexpr double conditional_from = 10.0;  // K below: never taken
constexpr double conditional_reach = 10.0;

inline Conditional conditional(double h, double k, double r) noexcept {
  const double big = h > k ? h : k, small = h > k ? k : h;
  Conditional out{false, 0.0, 0.0, big};
  if (!(big >= conditional_from) || !(std::fabs(r) < 1.0) || r == 0.0) return out;
  const double s = std::sqrt((1.0 - r) * (1.0 + r));
  const double z0 = (small - r * big) / s, a = r / s;
  const double q0 = normal_upper(z0);
  if (!(q0 >= 1e-280)) return out;
  const double lambda = big - a * (0.3989422804014327 * std::exp(-0.5 * z0 * z0) / q0);
  if (!(lambda * s >= conditional_reach)) return out;
  const double il = 1.0 / lambda;
  double acc = 0.0;
  for (int i = 0; i < 16; ++i) {
    const double t = il * laguerre16_y[i];
    acc += laguerre16_w[i] * (std::exp((lambda - big) * t - 0.5 * t * t) * normal_upper(z0 - a * t));
  }
  out.taken = true;
  out.lambda = lambda;
  out.sum = acc;
  return out;
}

// The regimes, for finite limits; qh is P(X > h) or NaN (not computed).
[[gnu::always_inline]] inline double finite(double h, double k, double r, double qh) noexcept {
  if (std::isnan(r)) return 0.0;
  if (std::isnan(h) || std::isnan(k)) return h + k;
  const double ar = std::fabs(r);
  if (ar < 1.0 && r != 0.0) {
    if (h + k > 0.0 && reaches(h, k, r)) return from_minus_one(tail(h, k, r));
    // The orthant beside: L(h, k, r) = Q(k) - L(-h, k, -r), and by symmetry
    // Q(h) - L(h, -k, -r), where the mirrored probability takes the tail form.
    if (k - h > 0.0 && reaches(-h, k, -r)) return normal_upper(k) - from_minus_one(tail(-h, k, -r));
    if (h - k > 0.0 && reaches(h, -k, -r)) return normal_upper(h) - from_minus_one(tail(h, -k, -r));
  }
  if (const Conditional c = conditional(h, k, r); c.taken)
    return 0.3989422804014327 * std::exp(-0.5 * c.big * c.big) * (c.sum / c.lambda);
  if (qh != qh) qh = upper_tail(h);
  if (r == 0.0) return qh * upper_tail(k);  // the integral vanishes
  if (ar < rational_arcsine_below) return arcsine(h, k, r, qh, ar);
  return high_correlation(h, k, r, qh);
}

// The same code twice, for AVX2 and for the base of the architecture: the
// lanes give the same doubles on both (exp_lanes.hpp), the AVX2 code only
// makes them faster.  (Called before the runtime's CPU detection has run,
// from a constructor of another library, __builtin_cpu_supports reports
// no AVX2 and the base code runs: the same bits.)
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] double finite_avx2(double h, double k, double r, double qh) noexcept {
  return finite(h, k, r, qh);
}
#endif

double finite_base(double h, double k, double r, double qh) noexcept {
  return finite(h, k, r, qh);
}

double with_limit(double h, double k, double r, double qh) noexcept {
  if (std::isinf(h) || std::isinf(k)) [[unlikely]]
    return bivariate::infinite_limit(h, k, upper_tail);
#if defined(__x86_64__) || defined(__i386__)
  const double v = __builtin_cpu_supports("avx2") ? finite_avx2(h, k, r, qh)
                                                  : finite_base(h, k, r, qh);
#else
  const double v = finite_base(h, k, r, qh);
#endif
  return bivariate::unless_overflowed(v, h, k, upper_tail);
}

// The tail form with exp(E0) factored out, L = exp(E0) S: S by the same
// rule in scalar code, for the logarithm where L underflows.
double scaled_from_minus_one(const Tail& t) noexcept {
  const double il = 1.0 / t.lambda;
  double acc = 0.0;
  for (int i = 0; i < 16; ++i) {
    const double tau = il * laguerre16_y[i];
    const double w = t.w0 + 2.0 * tau;
    acc += laguerre16_w[i] * (std::exp(-t.g2 * tau * tau / w) / ((t.t0 + tau) * std::sqrt(w)));
  }
  return il * inv_2pi * acc;
}

double log_tail(const Tail& t) noexcept { return t.e0 + std::log(scaled_from_minus_one(t)); }

// log(Q - T) from log Q and the tail form of T <= Q.
double log_difference(double log_q, const Tail& t) noexcept {
  return log_q + std::log1p(-std::exp(log_tail(t) - log_q));
}

// log L by the arcsine form with its largest exponent factored out (the
// 20-point rule whatever r is, |r| < 0.95): where neither tail form
// reaches and L underflows, which needs both limits beyond 37.
double log_arcsine(double h, double k, double r) noexcept {
  const double U = r / (1.0 + std::sqrt((1.0 - r) * (1.0 + r)));
  const double hs = (h * h + k * k) * 0.5, hk2 = 2.0 * h * k;
  double e[20], g[20], top = -HUGE_VAL;
  for (int i = 0; i < 20; ++i) {
    const double u = U * legendre20_z[i];
    const double p = 1.0 + u * u, mm = ((1.0 - u) * (1.0 + u)) * ((1.0 - u) * (1.0 + u));
    const double d = 1.0 / (p * mm);
    e[i] = -(p * p) * (hs * p - hk2 * u) * d;
    g[i] = mm * d;
    if (e[i] > top) top = e[i];
  }
  double s = 0.0;
  for (int i = 0; i < 20; ++i) s += legendre20_w[i] * std::exp(e[i] - top) * g[i];
  const double log_i = top + std::log(std::fabs(U) * s * inv_pi);
  const double log_qq = log_normal_upper(h) + log_normal_upper(k);
  if (r > 0.0) {
    const double a = log_i > log_qq ? log_i : log_qq, b = log_i > log_qq ? log_qq : log_i;
    return a + std::log1p(std::exp(b - a));
  }
  return log_i < log_qq ? log_qq + std::log1p(-std::exp(log_i - log_qq)) : -HUGE_VAL;
}

}  // namespace

double log_bivariate_rational(double h, double k, double r) noexcept {
  const double v = bivariate_rational(h, k, r);
  if (!(v < log_direct_below)) return std::log(v);  // a normal value, or NaN
  if (h == HUGE_VAL || k == HUGE_VAL) return -HUGE_VAL;
  if (h == -HUGE_VAL) return k == -HUGE_VAL ? 0.0 : log_normal_upper(k);
  if (k == -HUGE_VAL) return log_normal_upper(h);
  const double ar = std::fabs(r);
  if (ar < 1.0 && r != 0.0) {
    if (h + k > 0.0 && reaches(h, k, r)) return log_tail(tail(h, k, r));
    if (k - h > 0.0 && reaches(-h, k, -r)) return log_difference(log_normal_upper(k), tail(-h, k, -r));
    if (h - k > 0.0 && reaches(h, -k, -r)) return log_difference(log_normal_upper(h), tail(h, -k, -r));
  }
  if (const Conditional c = conditional(h, k, r); c.taken)
    return -0.5 * c.big * c.big - 0.9189385332046728 + std::log(c.sum / c.lambda);
  if (r == 0.0) return log_normal_upper(h) + log_normal_upper(k);
  if (r >= 1.0) return log_normal_upper(h > k ? h : k);
  if (ar < rational_arcsine_below) return log_arcsine(h, k, r);
  return std::log(v);
}

namespace detail {

double rational_arcsine_integral(int points, double h, double k, double r) noexcept {
  const double U = r / (1.0 + std::sqrt((1.0 - r) * (1.0 + r)));
  const double hs = (h * h + k * k) * 0.5, hk2 = 2.0 * h * k;
  double s;
  switch (points) {
    case 4: s = arcsine_sum<4>(legendre4_z, legendre4_w, U, hs, hk2); break;
    case 8: s = arcsine_sum<8>(legendre8_z, legendre8_w, U, hs, hk2); break;
    case 12: s = arcsine_sum<12>(legendre12_z, legendre12_w, U, hs, hk2); break;
    case 16: s = arcsine_sum<16>(legendre16_z, legendre16_w, U, hs, hk2); break;
    default: s = arcsine_sum<20>(legendre20_z, legendre20_w, U, hs, hk2); break;
  }
  return U * s * inv_pi;
}

double rational_tail(double h, double k, double r, double* reach) noexcept {
  const Tail t = tail(h, k, r);
  if (reach != nullptr) *reach = 0.5 * t.lambda * t.w0;
  return from_minus_one(t);
}

bool rational_tail_taken(double h, double k, double r) noexcept {
  return std::fabs(r) < 1.0 && h + k > 0.0 && r != 0.0 && reaches(h, k, r);
}

double bivariate_rational_base(double h, double k, double r) noexcept {
  if (std::isinf(h) || std::isinf(k)) return bivariate::infinite_limit(h, k, upper_tail);
  return bivariate::unless_overflowed(finite_base(h, k, r, std::nan("")), h, k, upper_tail);
}

}  // namespace detail

double bivariate_rational(double h, double k, double r) noexcept {
  return with_limit(h, k, r, std::nan(""));
}

RationalLimit prepare_rational_limit(double h) noexcept { return RationalLimit{h, upper_tail(h)}; }

double bivariate_rational(const RationalLimit& h, double k, double r) noexcept {
  return with_limit(h.h, k, r, h.upper);
}

}  // namespace kzrv
