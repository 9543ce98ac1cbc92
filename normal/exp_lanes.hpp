// exp(x) on four lanes of doubles, branch-free, for the quadrature nodes
// of bivariate_rational.cpp.
//
// x = n ln2 + r, n = round(x / ln2) (by adding and subtracting 1.5 2^52,
// which rounds to nearest in the current mode), |r| <= ln2/2 + 1e-16.  r
// is formed in two steps (Cody and Waite): ln2_hi carries 32 significant
// bits, so n ln2_hi is exact for |n| < 2^21 and x - n ln2_hi is exact
// (Sterbenz); ln2_lo = ln2 - ln2_hi rounded, leaving an error below
// 2^-53 |n| 2^-32 ln2 in r.  exp(r) is Taylor's polynomial of degree 13,
// whose truncation error r^14 / 14! < 4.2e-18 is below 0.04 ulp of
// exp(r) >= 0.7; it is formed as 1 + (r + r^2 E(r)) with E in Estrin's
// scheme (pairs, then the powers r^2, r^4, r^8): r^2 E(r) <= 0.07 carries
// a relative error of a few eps, r + r^2 E(r) one rounding of a number
// below 0.42, and the final addition one rounding, under 0.9 ulp in all
// (measured: 1 ulp or less against mpmath).  The scaling by
// 2^n is made in two factors 2^(n/2) 2^(n - n/2), each a normal power of
// two formed from its exponent bits.  Results below the normal range are
// flushed to 0: exp(x) = 0 for x < -708.39 (exp(-708.39) ~ 2.2e-308),
// where the callers' terms are far below any sum they enter; subnormal
// operands and results, which cost the processor a hundred cycles each,
// never occur.  x is also clamped at 709.7 (above, exp is not needed
// here: the callers' exponents stay below 60).  A NaN x gives NaN.
// Measured error against mpmath within 1 ulp
// (tests/unit/bivariate_rational_test.cpp).
//
// Bits: every step is an IEEE operation lane by lane (+, -, *, compare,
// integer add and shift), with no fused multiply-add (contraction is off
// in this project) and no reduction across lanes, so the result of a lane
// depends only on its own x: the same doubles whether the compiler lowers
// the 4-lane vectors to AVX, to two SSE2 halves or to scalar code, and on
// every target with IEEE doubles.
#pragma once

#include <cstdint>
#include <cstring>

namespace kzrv::lanes {

typedef double f64x4 __attribute__((vector_size(32)));
typedef std::int64_t i64x4 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline f64x4 splat(double v) noexcept { return f64x4{v, v, v, v}; }

[[gnu::always_inline]] inline f64x4 load(const double* p) noexcept {
  f64x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline f64x4 from_bits(i64x4 b) noexcept {
  f64x4 v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

[[gnu::always_inline]] inline i64x4 to_bits(f64x4 v) noexcept {
  i64x4 b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Lane-wise a where mask, else b: mask is a lane-wise comparison (lanes
// all ones or all zeros), of whichever 64-bit integer type the compiler
// gives it.
template <class Mask>
[[gnu::always_inline]] inline f64x4 select(Mask mask, f64x4 a, f64x4 b) noexcept {
  const i64x4 m = reinterpret_cast<i64x4>(mask);
  return from_bits((to_bits(a) & m) | (to_bits(b) & ~m));
}

[[gnu::always_inline]] inline f64x4 exp(f64x4 x) noexcept {
  constexpr double shifter = 6755399441055744.0;  // 1.5 2^52
  constexpr double log2e = 1.4426950408889634;
  constexpr double ln2_hi = 0.6931471803691238;   // 0x3fe62e42fee00000
  constexpr double ln2_lo = 1.9082149292705877e-10;
  constexpr double c2 = 0.5, c3 = 0.16666666666666666, c4 = 0.041666666666666664;
  constexpr double c5 = 0.008333333333333333, c6 = 0.001388888888888889;
  constexpr double c7 = 0.0001984126984126984, c8 = 2.48015873015873e-05;
  constexpr double c9 = 2.7557319223985893e-06, c10 = 2.755731922398589e-07;
  constexpr double c11 = 2.505210838544172e-08, c12 = 2.08767569878681e-09;
  constexpr double c13 = 1.6059043836821613e-10;

  // Clamp, a NaN kept (it fails both comparisons); below the normal
  // range the result is flushed to 0 at the end.
  const auto below = x < splat(-708.39);
  x = select(below, splat(-708.39), x);
  x = select(x > splat(709.7), splat(709.7), x);
  const f64x4 t = x * log2e + shifter;
  const f64x4 nd = t - shifter;
  const f64x4 r = (x - nd * ln2_hi) - nd * ln2_lo;
  const i64x4 n = to_bits(t) - to_bits(splat(shifter));

  // exp(r) = 1 + (r + r^2 E(r)), E(r) = c2 + c3 r + ... + c13 r^11 by
  // Estrin's scheme: the last two additions carry the rounding that counts.
  const f64x4 r2 = r * r;
  const f64x4 r4 = r2 * r2;
  const f64x4 r8 = r4 * r4;
  const f64x4 e01 = c2 + c3 * r, e23 = c4 + c5 * r, e45 = c6 + c7 * r, e67 = c8 + c9 * r;
  const f64x4 e89 = c10 + c11 * r, e1011 = c12 + c13 * r;
  const f64x4 f0 = e01 + e23 * r2, f1 = e45 + e67 * r2, f2 = e89 + e1011 * r2;
  const f64x4 p = 1.0 + (r + r2 * ((f0 + f1 * r4) + f2 * r8));

  const i64x4 n1 = n >> 1, n2 = n - n1;
  return select(below, splat(0.0), p * from_bits((n1 + 1023) << 52) * from_bits((n2 + 1023) << 52));
}

// exp of one double by the same steps (lane 0).
[[gnu::always_inline]] inline double exp(double x) noexcept { return exp(splat(x))[0]; }

// Lane-generic code: written once over V, a double (one set) or an f64x4
// (four sets, one a lane), with the same IEEE operations on every lane, so
// that a lane gives the bits of the double code.  Comparisons give a bool
// or a lane mask; pick(m, a, b) is a where m, else b (both formed); each
// applies a function of doubles (a library call) lane by lane.
[[gnu::always_inline]] inline double pick(bool m, double a, double b) noexcept { return m ? a : b; }
template <class Mask>
[[gnu::always_inline]] inline f64x4 pick(Mask m, f64x4 a, f64x4 b) noexcept {
  return select(m, a, b);
}

template <class F>
[[gnu::always_inline]] inline double each(F f, double v) noexcept {
  return f(v);
}
template <class F>
[[gnu::always_inline]] inline f64x4 each(F f, f64x4 v) noexcept {
  return f64x4{f(v[0]), f(v[1]), f(v[2]), f(v[3])};
}
// The same on the lanes whose bit is set in `live` only (0 elsewhere): a
// library call is not made for a lane whose value is not used.
template <class F>
[[gnu::always_inline]] inline double each(F f, double v, unsigned) noexcept {
  return f(v);
}
template <class F>
[[gnu::always_inline]] inline f64x4 each(F f, f64x4 v, unsigned live) noexcept {
  f64x4 out{};
  for (int i = 0; i < 4; ++i)
    if (live >> i & 1u) out[i] = f(v[i]);
  return out;
}

}  // namespace kzrv::lanes
