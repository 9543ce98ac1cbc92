// Error-free transformations of doubles: a sum or a product as the rounded
// result and its exact error, without a fused multiply-add (contraction is
// off in this project, so each operation rounds once).
#pragma once

namespace kzrv {

// a b - fl(a b) exactly, p = fl(a b) (Dekker's split into 26-bit halves);
// |a|, |b| below about 1e295 so that the split does not overflow.
inline double product_error(double a, double b, double p) noexcept {
  constexpr double split = 134217729.0;  // 2^27 + 1
  const double ca = split * a, cb = split * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// a + b - fl(a + b) exactly, s = fl(a + b) (Knuth's two-sum, any order).
inline double sum_error(double a, double b, double s) noexcept {
  const double bb = s - a;
  return (a - (s - bb)) + (b - bb);
}

}  // namespace kzrv
