// exp, phi and Phi in interval arithmetic, with the truncation of every
// series bounded, so that each enclosure is proven (rounding by the
// interval operations, truncation by the bounds below).
//
// exp(x): x = k ln 2 + r with k the nearest integer to x / ln 2 and
// r = (x - k L1) - k L2, ln 2 = L1 + L2 with L1 of 37 bits (k L1 exact for
// |k| < 2^16) and L2 enclosed (|r| <= 0.3466 + 2^-40), then
//   exp(r) = sum_{j <= 13} r^j / j! + E,  |E| <= |r|^14 / 14! e^|r| < 1e-17,
// summed by Horner's rule in doubles from the correctly rounded 1 / j! at
// r's lower end, with the bound of Horner's rounding errors
// sum gamma_(2j+1) c_j |r|^j and of the coefficients' (4 u in all, u =
// 2^-53) added outward, the upper end at most 1.42 times r's width above
// (the polynomial's slope is below e^0.35), and scaled by 2^k.  Beyond x > 709.7828 (ln of the
// largest double is 709.7827) the upper end is +inf;
// below -745.14 exp(x) < 2^-1075 and the enclosure is [0, 2^-1074].
//
// Phi(z) through Q(b) = 1 - Phi(b) = Phi(-b), b = |z|, Phi(z) = Q(b) for
// z <= 0 and 1 - Q(b) otherwise, with R(b) = Q(b) / phi(b) Mills' ratio:
//   b <= 1: Q = 1/2 - phi(b) S(b),  S(b) = sum_{n >= 0} b^(2n+1) / (2n+1)!!,
//           terms t_n = t_(n-1) b^2 / (2n+1) all positive; once
//           b^2 / (2n+3) <= 1/4 the rest is at most t_n / 3 (a geometric
//           tail of ratio <= 1/4), so S lies in [partial sum, partial sum + t_n];
//           stopped when t_n < 2^-58 of the sum (absolute error some 2^-50
//           on Q, relative to Q some 2^-46 at b = 1, where Q = 0.16);
//   1 < b <= 8: Taylor's series about b0, the nearest multiple of 1/8
//           (t = b - b0, |t| <= 1/16), from Q^(n) = (-1)^n He_(n-1) phi:
//             Q(b) = phi(b0) (R(b0) + sum_{n=1}^N He_(n-1)(b0) (-t)^n / n!) + E,
//             |E| <= phi(b0) e^(b0 |t|) max_xi |He_N(xi)| |t|^(N+1) / (N+1)!
//           (Lagrange's remainder, xi between b0 and b, phi(xi) <= phi(b0) e^(b0 |t|),
//           e^(b0 |t|) <= 1 + 2 b0 |t| <= 1 + b0 / 8 as b0 |t| <= 1/2), N = 16,
//           which the build checks to reach 2^-60 of R(b0) at |t| = 1/16.  The
//           coefficients R(b0) and He_(n-1)(b0) / n! and the bound of |He_N|
//           over b0 +- 1/16 (its recurrence in intervals) are tabulated when
//           the library is compiled, in the same outward rounding (the
//           compiler's arithmetic is that of the machine, correctly
//           rounded); the sum is Horner's rule in intervals.  R(b0) is the
//           continued fraction below at the depths n and n + 1,
//           n = 64 + 2400 / b0^2, the build checking that the two agree to
//           2^-49 (some 4 units in the last place: the roundings);
//   b > 8:  Q = phi(b) R(b), R's continued fraction
//           R = 1 / (b + 1 / (b + 2 / (b + 3 / (b + ...)))) has positive
//           elements, so that its convergents of consecutive depth lie on
//           either side of R: R is in the hull of the depths N and N + 1,
//           each evaluated backwards in intervals; N doubles from
//           8 + 600 / b^2 until the two agree to 2^-50 relative or overlap
//           (the rest is rounding, which more depth does not shrink; at most
//           1024).  R is then some 2^-49 wide, and phi(b) as wide as the
//           rounding of its exponent b^2 / 2 makes it (some b^2 2^-53
//           relative), until phi(b) underflows (b > 37.5, where
//           Q < 2^-1022 and the enclosure is [0, a subnormal]).
// Measured against mpmath at 50 digits (tests/reference/gen_interval_enclosures.py):
// every enclosure holds the exact value, widths below 2^-45 relative to
// Phi and to 1 - Phi for |z| <= 8, 2^-41 for |z| <= 37.
#include "normal/phi_enclosure.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace kzrv::interval {
namespace {

// The doubles on either side of a correctly rounded constant bound it.
Interval widened(double c) noexcept { return Interval{down(c), up(c)}; }

constexpr double ln2 = 0.69314718055994531;
constexpr double ln2_head = 0x1.62e42fefa0000p-1;
constexpr double ln2_tail = 1.6465949582897082e-12;  // ln 2 - ln2_head, correctly rounded
constexpr double inv_sqrt_2pi = 0.39894228040143268;
constexpr int taylor_degree = 13;
constexpr double taylor_remainder = 1e-17;  // |r|^14 / 14! e^|r| for |r| <= 0.35
// Horner's rule gives sum (1 + theta_(2j+1)) c_j r^j, |theta_m| <= gamma_m =
// m u / (1 - m u), u = 2^-53: its error is at most
// sum gamma_(2j+1) c_j |r|^j <= 1.0001 u (2 |r| + 1) e^|r| <= 2.42 u for
// |r| <= 0.35, and the coefficients' roundings add u e^|r| <= 1.42 u.
constexpr double horner_error = 4.0 * 0x1p-53;
constexpr double series_split = 1.0;

// 1 / j!, j <= taylor_degree, correctly rounded (j! is exact in doubles).
struct Reciprocals {
  double c[taylor_degree + 1];
};
constexpr Reciprocals reciprocals = [] {
  Reciprocals r{};
  double f = 1.0;
  for (int j = 0; j <= taylor_degree; ++j) {
    if (j > 0) f *= j;
    r.c[j] = 1.0 / f;
  }
  return r;
}();

// exp at one double.
Interval exp_at(double x) noexcept {
  if (x != x) return Interval::whole();
  // Above ln(DBL_MAX) = 709.78271289338397 exp overflows.
  if (x > 709.7828) return Interval{std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()};
  if (x < -745.14) return Interval{0.0, 0x1p-1074};
  const double k = std::nearbyint(x * (1.0 / ln2));
  const Interval r = (Interval::point(x) - Interval::point(k * ln2_head)) -
                     Interval::point(k) * widened(ln2_tail);
  // exp is increasing: the polynomial at the ends of r, each by Horner's
  // rule in doubles, within horner_error of the exact polynomial.
  auto horner = [](double t) {
    double p = reciprocals.c[taylor_degree];
    for (int j = taylor_degree - 1; j >= 0; --j) p = p * t + reciprocals.c[j];
    return p;
  };
  // The polynomial once, at r's lower end; at the upper end it is at most
  // its slope's bound e^0.35 < 1.42 times the width more.
  const double error = horner_error + taylor_remainder;
  const double at_lo = horner(r.lo);
  Interval p{down(at_lo - error), up(up(at_lo + error) + up(1.42 * (r.hi - r.lo)))};
  const int e = static_cast<int>(k);
  // Scaling by 2^e is exact while p 2^e stays normal (p in [0.7, 1.42]).
  if (e >= -1021 && e <= 1022) {
    const double f = std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
    return Interval{p.lo * f, p.hi * f};
  }
  return scale(p, e);
}

// Intervals for the compiler (the operands finite, nothing near underflow).
struct Bounds {
  double lo, hi;
};

// R(b0) = Q(b0) / phi(b0) at b0 = 1 + i / 8, i <= 56, by the continued
// fraction at the depths n and n + 1 in outward rounding, when compiled.
constexpr int mills_points = 57;
struct MillsTable {
  double lo[mills_points], hi[mills_points];
};
// R(b0_i): the hull of the two depths, one constant evaluation a point
// (each within the compilers' step limits).
constexpr Bounds mills_at(int i) {
  const double b0 = 1.0 + i / 8.0;
  const int n = 64 + static_cast<int>(2400.0 / (b0 * b0));
  double lo = 1.0, hi = 0.0;
  for (int depth = n; depth <= n + 1; ++depth) {
    double tlo = b0, thi = b0;  // the tail, backwards
    for (int j = depth; j >= 1; --j) {
      const double l = down(b0 + down(j / thi)), h = up(b0 + up(j / tlo));
      tlo = l;
      thi = h;
    }
    const double rlo = down(1.0 / thi), rhi = up(1.0 / tlo);
    lo = depth == n ? rlo : (rlo < lo ? rlo : lo);
    hi = depth == n ? rhi : (rhi > hi ? rhi : hi);
  }
  return Bounds{lo, hi};
}
template <int I>
constexpr Bounds mills_point = mills_at(I);
template <int... I>
constexpr MillsTable mills_table(std::integer_sequence<int, I...>) {
  return MillsTable{{mills_point<I>.lo...}, {mills_point<I>.hi...}};
}
constexpr MillsTable mills = mills_table(std::make_integer_sequence<int, mills_points>{});
constexpr bool mills_converged = [] {
  for (int i = 0; i < mills_points; ++i)
    if (!(mills.lo[i] > 0.0 && mills.hi[i] - mills.lo[i] <= mills.lo[i] * 0x1p-49)) return false;
  return true;
}();
static_assert(mills_converged, "the continued fraction's depth does not reach 2^-49");

constexpr double taylor_end = 8.0;
constexpr int taylor_terms = 16;

constexpr Bounds product(Bounds a, Bounds b) {
  const double p[4] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
  double lo = p[0], hi = p[0];
  for (double x : p) {
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
  }
  return Bounds{down(lo), up(hi)};
}
constexpr Bounds difference(Bounds a, Bounds b) {
  return Bounds{down(a.lo - b.hi), up(a.hi - b.lo)};
}

// Taylor's coefficients of Q(b0 + t) / phi(b0) in -t, R(b0) and
// He_(n-1)(b0) / n!, n <= taylor_terms, and the remainder's factor
//   max |He_N| over [b0 - 1/16, b0 + 1/16] / (N+1)! (1 + b0 / 8)  >=  E / (phi(b0) |t|^(N+1)),
// N = taylor_terms (1 + 2 b0 |t| <= 1 + b0 / 8), when compiled.
struct TaylorTable {
  double lo[mills_points][taylor_terms + 1], hi[mills_points][taylor_terms + 1];
  double rest[mills_points];
};
constexpr TaylorTable taylor = [] {
  TaylorTable c{};
  for (int i = 0; i < mills_points; ++i) {
    const double b0 = 1.0 + i / 8.0;
    c.lo[i][0] = mills.lo[i];
    c.hi[i][0] = mills.hi[i];
    const Bounds B{b0, b0}, X{b0 - 1.0 / 16.0, b0 + 1.0 / 16.0};
    Bounds h0{1.0, 1.0}, h1 = B, x0{1.0, 1.0}, x1 = X;  // He_(n-1), He_n at b0 and over X
    double factorial = 1.0;                              // n!, exact to 18!
    for (int n = 1; n <= taylor_terms; ++n) {
      factorial *= n;
      c.lo[i][n] = down(h0.lo / factorial);
      c.hi[i][n] = up(h0.hi / factorial);
      const Bounds nn{double(n), double(n)};
      const Bounds h2 = difference(product(B, h1), product(nn, h0));
      const Bounds x2 = difference(product(X, x1), product(nn, x0));
      h0 = h1;
      h1 = h2;
      x0 = x1;
      x1 = x2;
    }
    // x0 is He_N over X, N = taylor_terms (x1 is He_(N+1)).
    const double top = -x0.lo > x0.hi ? -x0.lo : x0.hi;
    c.rest[i] = up(up(top / (factorial * (taylor_terms + 1))) * up(1.0 + b0 / 8.0));
  }
  return c;
}();
// N terms reach 2^-60 of R(b0) at |t| = 1/16.
constexpr bool taylor_short = [] {
  double sixteenth = 1.0;
  for (int n = 0; n <= taylor_terms; ++n) sixteenth /= 16.0;
  for (int i = 0; i < mills_points; ++i)
    if (!(taylor.rest[i] * sixteenth <= mills.lo[i] * 0x1p-60)) return false;
  return true;
}();
static_assert(taylor_short, "Taylor's series of Q is too short");

// Q(b), 1 < b <= 8, by Taylor's series about the nearest b0 of the table,
// by Horner's rule in intervals.
Interval taylor_tail(double b) noexcept {
  const int i = static_cast<int>(std::nearbyint((b - 1.0) * 8.0));
  const double b0 = 1.0 + i / 8.0;
  const Interval minus_t = Interval::point(b0) - Interval::point(b);
  const double at = std::fmax(std::fabs(minus_t.lo), std::fabs(minus_t.hi));
  Interval sum{taylor.lo[i][taylor_terms], taylor.hi[i][taylor_terms]};
  for (int n = taylor_terms - 1; n >= 0; --n)
    sum = sum * minus_t + Interval{taylor.lo[i][n], taylor.hi[i][n]};
  // |t|^(N+1), N + 1 = 17 = 16 + 1.
  const double t2 = up(at * at), t4 = up(t2 * t2), t8 = up(t4 * t4), t16 = up(t8 * t8);
  static_assert(taylor_terms == 16, "the power below is |t|^17");
  const double rest = up(taylor.rest[i] * up(t16 * at));
  return normal_density(Interval::point(b0)) * (sum + Interval{-rest, rest});
}

// Q(b) = Phi(-b) at one double b >= 0.
Interval upper_tail(double b) noexcept {
  const Interval B = Interval::point(b);
  const Interval density = normal_density(B);
  if (b <= series_split) {
    const Interval b2 = sqr(B);
    Interval t = B, sum = B;
    for (int n = 1; n < 200; ++n) {
      t = t * b2 / Interval::point(2.0 * n + 1.0);
      sum = sum + t;
      // b^2 / (2n + 3) <= 1/4 with room for the rounding of this test.
      if (4.0 * b * b <= 2.0 * n + 3.0 && t.hi <= sum.lo * 0x1p-58) break;
    }
    sum.hi = up(sum.hi + t.hi);  // the tail, <= the last term
    return nonnegative(Interval::point(0.5) - density * sum);
  }
  if (b <= taylor_end) return nonnegative(taylor_tail(b));
  auto depth = [&B](int n) {
    Interval t = B;
    for (int j = n; j >= 1; --j) t = B + Interval::point(j) / t;
    return Interval::point(1.0) / t;
  };
  Interval ratio = Interval::whole();
  // Some 600 / b^2 levels reach 2^-50 (measured); doubled when short.
  for (int n = 8 + static_cast<int>(600.0 / (b * b)); n <= 1024; n *= 2) {
    const Interval x = depth(n), y = depth(n + 1);
    ratio = hull(x, y);
    if (ratio.hi - ratio.lo <= ratio.lo * 0x1p-50 || (x.lo <= y.hi && y.lo <= x.hi)) break;
  }
  return nonnegative(density * ratio);
}

// Phi at one double.
Interval cdf_at(double z) noexcept {
  if (z != z) return Interval::whole();
  if (z == -std::numeric_limits<double>::infinity()) return Interval::point(0.0);
  if (z == std::numeric_limits<double>::infinity()) return Interval::point(1.0);
  const Interval q = upper_tail(std::fabs(z));
  if (z <= 0.0) return q;
  const Interval p = Interval::point(1.0) - q;
  return Interval{std::fmax(p.lo, 0.0), std::fmin(p.hi, 1.0)};
}

}  // namespace

Interval exp(Interval x) noexcept {
  const Interval a = exp_at(x.lo), b = x.hi == x.lo ? a : exp_at(x.hi);
  return Interval{a.lo, b.hi};
}

Interval normal_density(Interval z) noexcept {
  return exp(scale(-sqr(z), -1)) * widened(inv_sqrt_2pi);
}

Interval normal_cdf(Interval z) noexcept {
  const Interval a = cdf_at(z.lo);
  if (z.hi == z.lo) return a;
  // Narrow (w (1 + |z|) <= 2^-10): Phi(z.hi) <= Phi(z.lo) + w max phi, the
  // density's largest value on z at the end nearer 0 (at 0 if z holds it),
  // which exceeds the increment by a factor of at most e^(|z| w): as tight
  // as Phi at the upper end, for an exp in place of a Phi.
  const double w = z.hi - z.lo, big = std::fmax(std::fabs(z.lo), std::fabs(z.hi));
  if (w == w && up(w * up(1.0 + big)) <= 0x1p-10) {
    const double near = z.lo > 0.0 ? z.lo : z.hi < 0.0 ? z.hi : 0.0;
    const double top = up(a.hi + up(normal_density(Interval::point(near)).hi * up(w)));
    return Interval{a.lo, std::fmin(top, 1.0)};
  }
  const Interval b = cdf_at(z.hi);
  return Interval{a.lo, b.hi};
}

}  // namespace kzrv::interval
