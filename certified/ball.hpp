// A ball of Arb (midpoint and radius, every operation rounded outward) as
// a value with a lifetime, and the few helpers the certified scan shares.
//
// Every enclosure of the scan is such a ball: a result holds the exact
// real value of the model for every point of its operands.
#pragma once

#include <arb.h>
#include <arb_hypgeom.h>

namespace kzrv::certified {

class Ball {
 public:
  Ball() noexcept { arb_init(b_); }
  explicit Ball(double d) noexcept {
    arb_init(b_);
    arb_set_d(b_, d);
  }
  Ball(const Ball& o) noexcept {
    arb_init(b_);
    arb_set(b_, o.b_);
  }
  Ball& operator=(const Ball& o) noexcept {
    arb_set(b_, o.b_);
    return *this;
  }
  ~Ball() { arb_clear(b_); }

  operator arb_ptr() noexcept { return b_; }
  operator arb_srcptr() const noexcept { return b_; }
  arb_ptr operator->() noexcept { return b_; }
  arb_srcptr operator->() const noexcept { return b_; }

 private:
  arb_t b_;
};

// out = x + d and x - d for a double d.
inline void add_d(arb_t out, const arb_t x, double d, slong prec) noexcept {
  arb_t t;
  arb_init(t);
  arb_set_d(t, d);
  arb_add(out, x, t, prec);
  arb_clear(t);
}
inline void sub_d(arb_t out, const arb_t x, double d, slong prec) noexcept { add_d(out, x, -d, prec); }

// Phi(z) = erfc(-z / sqrt 2) / 2, tight in the lower tail, and
// phi(z) = exp(-z^2 / 2) / sqrt(2 pi).
inline void normal_cdf(arb_t out, const arb_t z, slong prec) noexcept {
  arb_t t;
  arb_init(t);
  arb_sqrt_ui(t, 2, prec);
  arb_div(t, z, t, prec);
  arb_neg(t, t);
  arb_hypgeom_erfc(out, t, prec);
  arb_mul_2exp_si(out, out, -1);
  arb_clear(t);
}

inline void normal_density(arb_t out, const arb_t z, slong prec) noexcept {
  arb_t t;
  arb_init(t);
  arb_sqr(out, z, prec);
  arb_mul_2exp_si(out, out, -1);
  arb_neg(out, out);
  arb_exp(out, out, prec);
  arb_const_pi(t, prec);
  arb_mul_2exp_si(t, t, 1);
  arb_rsqrt(t, t, prec);
  arb_mul(out, out, t, prec);
  arb_clear(t);
}

// -1 or 1 when the ball lies strictly on one side of 0, else 2 (unknown).
inline int sign_of(const arb_t b) noexcept {
  if (arb_is_positive(b)) return 1;
  if (arb_is_negative(b)) return -1;
  return 2;
}

}  // namespace kzrv::certified
