// Double-double arithmetic: a value as an unevaluated sum hi + lo with
// |lo| <= ulp(hi) / 2, from the error-free transformations
//   two_sum:  a + b = s + e exactly (Knuth), for any doubles without overflow;
//   two_prod: a b = p + e exactly (Dekker's splitting into 26-bit halves),
//             for |a|, |b| below 2^996 and products above the underflow.
// Neither needs a fused multiply-add or a rounding mode, so the results are
// the same bits wherever IEEE double arithmetic is (contraction must stay
// off, as it is for the whole library).  Sums and products of pairs have a
// relative error of a few 2^-104: enough to form, in doubles, quantities
// that are small differences of products of order 1.
#pragma once

namespace kzrv::dd {

struct DD {
  double hi, lo;
};

inline DD two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  return DD{s, (a - (s - bb)) + (b - bb)};
}

inline DD fast_two_sum(double a, double b) noexcept {  // |a| >= |b|
  const double s = a + b;
  return DD{s, b - (s - a)};
}

inline DD two_prod(double a, double b) noexcept {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double ca = splitter * a, cb = splitter * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  const double p = a * b;
  return DD{p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DD operator+(DD a, DD b) noexcept {
  const DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  DD u = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(u.hi, u.lo + t.lo);
}

inline DD operator-(DD a) noexcept { return DD{-a.hi, -a.lo}; }
inline DD operator-(DD a, DD b) noexcept { return a + (-b); }

inline DD operator*(DD a, DD b) noexcept {
  const DD p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DD operator*(DD a, double b) noexcept {
  const DD p = two_prod(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

inline DD exact(double a) noexcept { return DD{a, 0.0}; }
inline double value(DD a) noexcept { return a.hi + a.lo; }

}  // namespace kzrv::dd
