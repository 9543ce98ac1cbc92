// L(h, k, rho) first by Plackett's identity dL/drho = phi2 with rho = sin(theta):
//
//   L = Phi(-h) Phi(-k) + (1 / 2 pi) int_0^asin(rho) exp(-(a - b sin t) / cos^2 t) dt,
//   a = (h^2 + k^2) / 2,  b = h k,
//
// an integrand of exp alone, holomorphic off cos t = 0.  For rho >= 0 both
// terms are positive; for rho < 0 the integral cancels part of the product,
// and the precision and the quadrature's goal are raised by the bits lost
// (up to four times the given precision, 1024 bits at most).  When that
// does not reach the relative goal, L is taken by conditioning on X:
//
//   L = int_h^inf phi(t) Phi((rho t - k) / s) dt,  s = sqrt(1 - rho^2),
//
// whose integrand is entire and positive: no cancellation, so the value is
// known relative to itself however small (pa down to 1e-190 and below).
// L is symmetric in h and k; the larger limit is taken as h, so the range
// of t is the shorter one.  Both integrals are taken by acb_calc_integrate
// (Gauss-Legendre on subintervals with error bounds from the integrand on
// complex ellipses); this one on [lo, T] at the midpoints of the balls, in
// pieces of width about 2 s / |rho| (where the Phi factor moves by ~2, so
// that erfc stays moderate on the ellipses), with
//   int_T^inf  <= Phi(-T) * (rho <= 0 ? Phi((rho T - k) / s) : 1),
//   int_h^lo   <= Phi(lo)                       (lo = -T1 > h),
// the Phi factor being at most 1, and decreasing in t when rho <= 0; T
// grows piece by piece until the upper tail is below 2^-(prec - 8) of the
// sum.  Each result, with its tails, is a rigorous enclosure.  The balls'
// radii are added by the mean-value theorem with the partials over the
// balls: L(b) in L(m) + L_h(B)(b_h - m_h) + L_k(B)(b_k - m_k) + L_rho(B)(...).
#include "certified/bivariate.hpp"

#include <acb.h>
#include <acb_calc.h>
#include <acb_hypgeom.h>

#include <cmath>
#include <cstdint>

#include "certified/ball.hpp"

namespace kzrv::certified {
namespace {

struct Integrand {
  arb_srcptr k;
  arb_srcptr rho;
  arb_srcptr s_sqrt2;  // s sqrt 2
  std::int64_t* work;
};

// The work of one evaluation of an integrand: its precision in 64-bit words.
std::int64_t words(slong prec) { return 1 + prec / 64; }

// exp(-t^2 / 2) erfc((k - rho t) / (s sqrt 2)); entire, so holomorphy needs
// no check whatever the order asked.
int integrand(acb_ptr out, const acb_t t, void* param, slong order, slong prec) {
  (void)order;
  const Integrand* p = static_cast<const Integrand*>(param);
  *p->work += words(prec);
  acb_t a, b;
  acb_init(a);
  acb_init(b);
  acb_sqr(a, t, prec);
  acb_mul_2exp_si(a, a, -1);
  acb_neg(a, a);
  acb_exp(a, a, prec);
  acb_mul_arb(b, t, p->rho, prec);
  acb_neg(b, b);
  acb_add_arb(b, b, p->k, prec);
  acb_div_arb(b, b, p->s_sqrt2, prec);
  acb_hypgeom_erfc(b, b, prec);
  acb_mul(out, a, b, prec);
  acb_clear(a);
  acb_clear(b);
  return 0;
}

struct PlackettIntegrand {
  arb_srcptr a, b;
  std::int64_t* work;
};

// exp(-(a - b sin t) / cos^2 t); not holomorphic where cos t = 0, which the
// ellipses of the quadrature are told by an indeterminate value.
int plackett_integrand(acb_ptr out, const acb_t t, void* param, slong order, slong prec) {
  const PlackettIntegrand* p = static_cast<const PlackettIntegrand*>(param);
  *p->work += words(prec);
  acb_t s, c;
  acb_init(s);
  acb_init(c);
  acb_sin_cos(s, c, t, prec);
  if (order == 1 && acb_contains_zero(c)) {
    acb_indeterminate(out);
  } else {
    acb_sqr(c, c, prec);
    acb_mul_arb(s, s, p->b, prec);
    acb_neg(s, s);
    acb_add_arb(s, s, p->a, prec);
    acb_div(s, s, c, prec);
    acb_neg(s, s);
    acb_exp(out, s, prec);
  }
  acb_clear(s);
  acb_clear(c);
  return 0;
}

// The integral of f from lo to hi with relative goal `goal` bits and at
// most eval_limit evaluations of f.
void integral(arb_t out, acb_calc_func_t f, void* param, const arb_t lo, const arb_t hi,
              slong goal, slong prec, slong eval_limit = 2000) {
  acb_t res, a, b;
  acb_init(res);
  acb_init(a);
  acb_init(b);
  acb_set_arb(a, lo);
  acb_set_arb(b, hi);
  mag_t tol;
  mag_init(tol);  // 0: the relative goal alone decides
  acb_calc_integrate_opt_t opt;
  acb_calc_integrate_opt_init(opt);
  opt->eval_limit = eval_limit;
  acb_calc_integrate(res, f, param, a, b, goal, tol, opt, prec);
  arb_set(out, acb_realref(res));
  mag_clear(tol);
  acb_clear(res);
  acb_clear(a);
  acb_clear(b);
}

// L at exact h, k, rho by Plackett's identity; false when the result falls
// short of the goal.
bool plackett(arb_t out, const arb_t h, const arb_t k, const arb_t rho, slong goal,
              slong prec, std::int64_t& work) {
  Ball a, b, t, theta, zero, ph, pk, value;
  slong lost = 0;  // bits of the integral that cancel against the product
  for (int round = 0; round < 3; ++round) {
    arb_sqr(a, h, prec);
    arb_sqr(t, k, prec);
    arb_add(a, a, t, prec);
    arb_mul_2exp_si(a, a, -1);
    arb_mul(b, h, k, prec);
    arb_asin(theta, rho, prec);
    const PlackettIntegrand p{a, b, &work};
    integral(value, plackett_integrand, const_cast<PlackettIntegrand*>(&p), zero, theta,
             goal + 4 + lost, prec);
    arb_const_pi(t, prec);
    arb_mul_2exp_si(t, t, 1);
    arb_div(value, value, t, prec);
    arb_neg(ph, h);
    normal_cdf(ph, ph, prec);
    arb_neg(pk, k);
    normal_cdf(pk, pk, prec);
    arb_addmul(value, ph, pk, prec);
    const slong have = arb_rel_accuracy_bits(value);
    if (arb_is_positive(value) && have >= goal) {
      arb_set(out, value);
      return true;
    }
    if (!arb_is_finite(value) || have < -prec || (!arb_is_positive(value) && round > 0))
      return false;
    // Short by goal - have bits, lost to cancellation: that many more in
    // the integral's goal and in the working precision.
    lost += goal - have + 8;
    const slong need = goal + lost + 16;
    if (need > 4 * prec || need > 1024) return false;
    if (need > prec) prec = need;
  }
  return false;
}

// int_lo^hi of the integrand times 1 / (2 sqrt(2 pi)), i.e. of phi(t) Phi(.).
void integrate(arb_t out, const Integrand& p, const arb_t lo, const arb_t hi, slong prec) {
  integral(out, integrand, const_cast<Integrand*>(&p), lo, hi, prec - 8, prec, 4000);
  Ball c;
  arb_const_pi(c, prec);
  arb_mul_2exp_si(c, c, 3);
  arb_rsqrt(c, c, prec);  // 1 / sqrt(8 pi) = 1 / (2 sqrt(2 pi))
  arb_mul(out, out, c, prec);
}

// L at exact h >= k and rho in (-1, 1), by conditioning.
void conditional(arb_t out, const arb_t h, const arb_t k, const arb_t rho, slong prec,
                 std::int64_t& work) {
  Ball s, s2, lo, hi, tail, t1, low_tail;
  arb_sqr(s, rho, prec);
  arb_sub_ui(s, s, 1, prec);
  arb_neg(s, s);
  arb_sqrt(s, s, prec);
  arb_sqrt_ui(s2, 2, prec);
  arb_mul(s2, s2, s, prec);
  const Integrand p{k, rho, s2, &work};

  // Far enough that Phi(-T) is below 2^-(prec + 16): T^2 / 2 > (prec + 16) ln 2.
  const double reach = 1.0 + __builtin_sqrt(2.0 * 0.6931471805599453 * double(prec + 16));
  arb_zero(low_tail);
  arb_set(lo, h);
  if (arf_cmp_d(arb_midref(h), -reach) < 0) {
    arb_set_d(lo, -reach);
    normal_cdf(low_tail, lo, prec);
  }
  // Pieces of width about 2 s / |rho| (over which the argument of the Phi
  // factor moves by some 2), so that the quadrature's ellipses stay where
  // erfc is moderate, up to the T where the tail falls below 2^-(prec - 8)
  // of the sum; at most 2 reach beyond max(h, 0).
  const double sd = arf_get_d(arb_midref(s), ARF_RND_NEAR);
  const double r0 = std::fabs(arf_get_d(arb_midref(rho), ARF_RND_NEAR));
  const double h0 = arf_get_d(arb_midref(h), ARF_RND_NEAR);
  const double last = (h0 > 0.0 ? h0 : 0.0) + 2.0 * reach;
  double width = r0 > 0.0 ? 2.0 * sd / r0 : reach;
  if (width > 1.0) width = 1.0;
  if (width < 1e-3) width = 1e-3;
  Ball value, piece, bound, from;
  arb_zero(value);
  arb_set(from, lo);
  double top = arf_get_d(arb_midref(lo), ARF_RND_NEAR);
  for (int n = 0; n < 400; ++n) {
    top = top + width < last ? top + width : last;
    arb_set_d(hi, top);
    integrate(piece, p, from, hi, prec);
    arb_set(from, hi);
    arb_add(value, value, piece, prec);
    arb_neg(t1, hi);
    normal_cdf(tail, t1, prec);
    if (!arb_is_positive(rho)) {
      arb_mul(t1, rho, hi, prec);
      arb_sub(t1, t1, k, prec);
      arb_div(t1, t1, s, prec);
      normal_cdf(t1, t1, prec);
      arb_mul(tail, tail, t1, prec);
    }
    arb_mul_2exp_si(bound, tail, prec - 8);
    if (top >= last || !arb_is_finite(value) || (arb_is_positive(value) && arb_lt(bound, value)))
      break;
    if (n >= 8) width *= 1.5;  // far pieces carry little: fewer of them
  }
  // value + [0, tail] + [0, low_tail]
  arb_add(tail, tail, low_tail, prec);
  arb_mul_2exp_si(tail, tail, -1);
  arb_add(value, value, tail, prec);
  arb_add_error(value, tail);
  arb_set(out, value);
}

}  // namespace

void upper_partials(arb_t dk, arb_t drho, const arb_t h, const arb_t k, const arb_t rho,
                    slong prec) noexcept {
  Ball one_m, s, t, u;
  arb_sqr(one_m, rho, prec);
  arb_sub_ui(one_m, one_m, 1, prec);
  arb_neg(one_m, one_m);  // 1 - rho^2
  if (!arb_is_positive(one_m)) {
    arb_indeterminate(dk);
    arb_indeterminate(drho);
    return;
  }
  arb_sqrt(s, one_m, prec);
  // dL/dk = -phi(k) Phi((rho k - h) / s)
  arb_mul(t, rho, k, prec);
  arb_sub(t, t, h, prec);
  arb_div(t, t, s, prec);
  normal_cdf(t, t, prec);
  normal_density(u, k, prec);
  arb_mul(dk, t, u, prec);
  arb_neg(dk, dk);
  // phi2 = exp(-(h^2 - 2 rho h k + k^2) / (2 (1 - rho^2))) / (2 pi s)
  arb_sqr(t, h, prec);
  arb_sqr(u, k, prec);
  arb_add(t, t, u, prec);
  arb_mul(u, h, k, prec);
  arb_mul(u, u, rho, prec);
  arb_mul_2exp_si(u, u, 1);
  arb_sub(t, t, u, prec);
  // The exponent is at least 0 for |rho| < 1; the ball may hide that.
  arb_nonnegative_part(t, t);
  arb_div(t, t, one_m, prec);
  arb_mul_2exp_si(t, t, -1);
  arb_neg(t, t);
  arb_exp(t, t, prec);
  arb_const_pi(u, prec);
  arb_mul_2exp_si(u, u, 1);
  arb_mul(u, u, s, prec);
  arb_div(drho, t, u, prec);
}

void upper_probability(arb_t out, const arb_t h, const arb_t k, const arb_t rho, slong goal,
                       slong prec, std::int64_t& work) noexcept {
  Ball one_m;
  arb_sqr(one_m, rho, prec);
  arb_sub_ui(one_m, one_m, 1, prec);
  if (!arb_is_negative(one_m) || !arb_is_finite(h) || !arb_is_finite(k)) {
    // L <= P(X > h) and L <= P(Y > k).
    Ball a, b;
    arb_neg(a, h);
    normal_cdf(a, a, prec);
    arb_neg(b, k);
    normal_cdf(b, b, prec);
    arb_min(a, a, b, prec);
    arb_union(out, a, Ball(0.0), prec);
    return;
  }
  Ball hm, km, rm;
  arf_set(arb_midref(hm), arb_midref(h));
  arf_set(arb_midref(km), arb_midref(k));
  arf_set(arb_midref(rm), arb_midref(rho));
  Ball value;
  if (goal > prec - 8) goal = prec - 8;
  if (!plackett(value, hm, km, rm, goal, prec, work)) {
    if (arf_cmp(arb_midref(hm), arb_midref(km)) >= 0)
      conditional(value, hm, km, rm, prec, work);
    else
      conditional(value, km, hm, rm, prec, work);
  }
  if (!arb_is_exact(h) || !arb_is_exact(k) || !arb_is_exact(rho)) {
    // The radii, by the partials over the balls (dL/dh by the symmetry).
    Ball dh, dk, dr, unused, d;
    upper_partials(dk, dr, h, k, rho, prec);
    upper_partials(dh, unused, k, h, rho, prec);
    arb_sub(d, h, hm, prec);
    arb_addmul(value, dh, d, prec);
    arb_sub(d, k, km, prec);
    arb_addmul(value, dk, d, prec);
    arb_sub(d, rho, rm, prec);
    arb_addmul(value, dr, d, prec);
  }
  arb_set(out, value);
}

}  // namespace kzrv::certified
