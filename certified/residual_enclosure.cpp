// The residual in ball arithmetic.
//
// Party B's response, for x > 0,
//   m = x mwb + (1 - x) mvb - mcb,  v = x^2 + (1 - x)^2 svvb + 2 x (1 - x) svwb,
//   q = Phi(z),  z = m / sqrt v,  q' = phi(z) (m' - m v' / (2 v)) / sqrt v.
// Over an interval where q' has one sign, q lies between its end values.
// With svvb = 0 (then svwb = 0) v = x^2 and z = (mwb - mvb) + (mvb - mcb) / x,
// monotone in x: over (0, hi] q lies between its limit at 0+ (0, 1, or
// Phi(mwb - mvb) when mvb = mcb) and q(hi), and q' is not enclosed there.
//
// The general model: each joint probability is L(h, k(q), rho(q)) with
// (joint_action.cpp), writing
//   u = (1 - q)^2 A + q^2 B + 2 q (1 - q) C = s^2,  n = q D + (1 - q) E,
//   mu = (1 - q) mva + q M - msa,  k = -mu / s,  rho = n / (s_aw s):
//   case c: A = svva, B = 1, C = svaa, D = 1 - sawa, E = svaa - svwa, M = maa;
//   case f: A = svva, B = swwa, C = svwa, D = swwa - sawa, E = svwa - svaa, M = mwa;
// and dL/dq = L_k k' + L_rho rho' with
//   k' = (-mu' + mu s' / s) / s,  rho' = (n' - n s' / s) / (s_aw s),  s' = u' / (2 s).
// Over an interval X with midpoint m:
//   L(pr(X)) in L(q_m) + L'(pr(X)) (pr(X) - q_m)           (mean value in q),
// or, where that loses the sign of L, between L at the corners (k_hi,
// rho_lo) and (k_lo, rho_hi) of the ball of (k, rho) (L falls in k, rises
// in rho);
//   P = pfn / pa, P' = (pfn' pc - pc' pfn) / pa^2,  r' = 1 - P' q',
//   r(X) in (X - P(pr(X))) and in r(m) + r'(X) (X - m).
//
// Party A with v and w constant (svva = swwa = 0, so svaa = svwa = sawa = 0
// and s_aw = 1): with a ~ N(maa, 1), V_f = (1 - q) mva + q mwa - msa = g(q)
// is a constant and V_c = (1 - q) mva + q a - msa > 0 is a > tau =
// (msa - (1 - q) mva) / q for q > 0, so
//   pfn = Phi(mwa - maa) [g(q) > 0],  pc = Phi(maa - max(mwa, tau)).
// Since tau - mwa = -g(q) / q, pc = Phi(maa - mwa) wherever pfn > 0, and
// there the posterior is the prior: r(x) = x - prior [g(pr(x)) > 0], a
// line of slope 1 where A acts in case f and x elsewhere, jumping where
// g(pr(x)) changes sign.
#include "certified/residual_enclosure.hpp"

#include "certified/bivariate.hpp"

namespace kzrv::certified {
namespace {

constexpr slong exact_prec = 512;  // sums and products of a few doubles, exactly

void set_unit(arb_t out) {
  arb_zero(out);
  mag_one(arb_radref(out));
  arb_mul_2exp_si(out, out, -1);
  arf_set_d(arb_midref(out), 0.5);
}

// Party B's response.
class Response {
 public:
  explicit Response(const Params& p) noexcept
      : dm_(p.mwb - p.mvb), c_(p.mvb - p.mcb), svvb_(p.svvb), svwb_(p.svwb),
        flat_v_(p.svvb == 0.0), c_sign_(p.mvb > p.mcb ? 1 : p.mvb < p.mcb ? -1 : 0) {
    arb_set_d(dm_, p.mwb);
    sub_d(dm_, dm_, p.mvb, exact_prec);
    arb_set_d(c_, p.mvb);
    sub_d(c_, c_, p.mcb, exact_prec);
  }

  // q and q' on [lo, hi] (lo = 0: on (0, hi]); dq_ok false where q' is not
  // enclosed.
  void interval(arb_t q, arb_t dq, bool& dq_ok, const arf_t lo, const arf_t hi,
                slong prec) const noexcept {
    Ball x;
    arb_set_interval_arf(x, lo, hi, prec);
    dq_ok = true;
    if (flat_v_ && c_sign_ != 0 && arf_is_zero(lo)) {
      Ball xh, dummy;
      arb_set_arf(xh, hi);
      flat(q, dummy, xh, prec);
      Ball limit(c_sign_ > 0 ? 1.0 : 0.0);
      arb_union(q, q, limit, prec);
      arb_indeterminate(dq);
      dq_ok = false;
      return;
    }
    general(q, dq, x, prec);
    // Where z' (so q') has one sign, q over the interval lies between its
    // values at the ends, far tighter than the ball of the formula when pr
    // is steep.
    if (!flat_v_ && arb_is_finite(dq) && !arb_contains_zero(dq)) {
      Ball qa, qb, d, e, end;
      arb_set_arf(end, lo);
      general(qa, d, end, prec);
      arb_set_arf(end, hi);
      general(qb, e, end, prec);
      arb_union(qa, qa, qb, prec);
      if (!arb_intersection(q, q, qa, prec)) arb_set(q, qa);
    }
  }

  // q at the exact x; at 0 the limit from above.
  void point(arb_t q, const arf_t x, slong prec) const noexcept {
    Ball xb, dq;
    arb_set_arf(xb, x);
    if (flat_v_ && c_sign_ != 0 && arf_is_zero(x)) {
      arb_set_si(q, c_sign_ > 0 ? 1 : 0);
      return;
    }
    general(q, dq, xb, prec);
  }

 private:
  void general(arb_t q, arb_t dq, const arb_t x, slong prec) const noexcept {
    if (flat_v_) {
      flat(q, dq, x, prec);
      return;
    }
    Ball m, v, t, u, one_x, sv, z, dz, dv;
    arb_mul(m, x, dm_, prec);
    arb_add(m, m, c_, prec);
    arb_sub_ui(one_x, x, 1, prec);
    arb_neg(one_x, one_x);
    arb_sqr(v, x, prec);
    arb_sqr(t, one_x, prec);
    arb_addmul(v, t, svvb_, prec);
    arb_mul(t, x, one_x, prec);
    arb_mul(t, t, svwb_, prec);
    arb_mul_2exp_si(t, t, 1);
    arb_add(v, v, t, prec);
    arb_sqrt(sv, v, prec);
    arb_div(z, m, sv, prec);
    normal_cdf(q, z, prec);
    // v' = 2 x - 2 (1 - x) svvb + 2 (1 - 2 x) svwb
    arb_mul(dv, one_x, svvb_, prec);
    arb_sub(dv, x, dv, prec);
    arb_mul_2exp_si(t, x, 1);
    arb_sub_ui(t, t, 1, prec);
    arb_submul(dv, t, svwb_, prec);
    arb_mul_2exp_si(dv, dv, 1);
    // z' = (m' - m v' / (2 v)) / sqrt v
    arb_mul(u, m, dv, prec);
    arb_div(u, u, v, prec);
    arb_mul_2exp_si(u, u, -1);
    arb_sub(dz, dm_, u, prec);
    arb_div(dz, dz, sv, prec);
    normal_density(t, z, prec);
    arb_mul(dq, t, dz, prec);
  }

  // svvb = 0: z = (mwb - mvb) + (mvb - mcb) / x, z' = -(mvb - mcb) / x^2.
  void flat(arb_t q, arb_t dq, const arb_t x, slong prec) const noexcept {
    Ball z, t;
    if (c_sign_ == 0) {
      normal_cdf(q, dm_, prec);
      arb_zero(dq);
      return;
    }
    arb_div(z, c_, x, prec);
    arb_add(z, z, dm_, prec);
    normal_cdf(q, z, prec);
    arb_sqr(t, x, prec);
    arb_div(t, c_, t, prec);
    arb_neg(t, t);
    normal_density(z, z, prec);
    arb_mul(dq, z, t, prec);
  }

  Ball dm_, c_, svvb_, svwb_;
  bool flat_v_;
  int c_sign_;
};

// The belief-free step at 0: pr(0) by the means.
double step_response(const Params& p) {
  return p.mvb > p.mcb ? 1.0 : p.mvb < p.mcb ? 0.0 : 0.5;
}

// P = pfn / (pc + pfn) within [0, 1].
void posterior(arb_t out, const arb_t pc, const arb_t pfn, slong prec) {
  Ball pa, unit;
  arb_add(pa, pc, pfn, prec);
  arb_div(out, pfn, pa, prec);
  set_unit(unit);
  if (!arb_is_finite(out) || !arb_intersection(out, out, unit, prec)) arb_set(out, unit);
}

// The general, smooth model.
class SmoothModel final : public ResidualModel {
  struct Form {
    Ball A, B, C, D, E, M, h;
  };

 public:
  explicit SmoothModel(const Params& p) : p_(p), response_(p) {
    const slong e = exact_prec;
    Ball one(1.0), t;
    arb_set_d(s_aw_, p.swwa);
    arb_add_ui(s_aw_, s_aw_, 1, e);
    arb_set_d(t, p.sawa);
    arb_submul_ui(s_aw_, t, 2, e);
    arb_sqrt(s_aw_, s_aw_, e);
    arb_set_d(c_.h, p.mwa);
    sub_d(c_.h, c_.h, p.maa, e);
    arb_div(c_.h, c_.h, s_aw_, e);
    arb_neg(f_.h, c_.h);
    arb_set_d(c_.A, p.svva);
    arb_set_d(c_.B, 1.0);
    arb_set_d(c_.C, p.svaa);
    arb_set_d(c_.D, 1.0);
    sub_d(c_.D, c_.D, p.sawa, e);
    arb_set_d(c_.E, p.svaa);
    sub_d(c_.E, c_.E, p.svwa, e);
    arb_set_d(c_.M, p.maa);
    arb_set_d(f_.A, p.svva);
    arb_set_d(f_.B, p.swwa);
    arb_set_d(f_.C, p.svwa);
    arb_set_d(f_.D, p.swwa);
    sub_d(f_.D, f_.D, p.sawa, e);
    arb_neg(f_.E, c_.E);
    arb_set_d(f_.M, p.mwa);
  }

  void point(PointValue& out, const arf_t x, slong goal, slong prec) const override {
    response_.point(out.q, x, prec);
    joint(out.pc, c_, out.q, goal, prec);
    joint(out.pfn, f_, out.q, goal, prec);
    Ball P;
    posterior(P, out.pc, out.pfn, prec);
    arb_set_arf(out.r, x);
    arb_sub(out.r, out.r, P, prec);
  }

  void enclose(Enclosure& out, const arf_t lo, const arf_t hi, const arf_t mid,
               const PointValue& at, slong prec) const override {
    Ball x, q, dq, pc, pfn, dpc, dpfn, P, r, t, pa;
    bool dq_ok;
    arb_set_interval_arf(x, lo, hi, prec);
    response_.interval(q, dq, dq_ok, lo, hi, prec);
    over(pc, dpc, c_, q, at.q, at.pc, prec);
    over(pfn, dpfn, f_, q, at.q, at.pfn, prec);
    posterior(P, pc, pfn, prec);
    arb_sub(r, x, P, prec);
    // P' = (pfn' pc - pc' pfn) / pa^2
    arb_mul(t, dpfn, pc, prec);
    arb_submul(t, dpc, pfn, prec);
    arb_add(pa, pc, pfn, prec);
    arb_sqr(pa, pa, prec);
    arb_div(t, t, pa, prec);
    arb_mul(t, t, dq, prec);
    arb_sub_ui(out.dr, t, 1, prec);
    arb_neg(out.dr, out.dr);
    out.smooth = dq_ok && arb_is_finite(out.dr);
    out.may_jump = false;
    if (out.smooth) {
      Ball mv, xm;
      arb_sub_arf(xm, x, mid, prec);
      arb_mul(mv, out.dr, xm, prec);
      arb_add(mv, mv, at.r, prec);
      if (arb_is_finite(mv) && !arb_intersection(r, r, mv, prec)) arb_set(r, mv);
    }
    out.no_root = arb_is_finite(r) && (arb_is_positive(r) || arb_is_negative(r));
  }

  bool jump_without_root(const arf_t, const arf_t, slong) const override { return false; }

  // r(0) = -P(pr(0)) is 0 only when pfn(pr(0)) = 0, which for pr(0) > 0
  // needs V_f without variance and with a mean <= 0.
  bool zero_at_origin() const override {
    const double q0 = step_response(p_);
    if (q0 == 0.0) return false;
    const slong e = exact_prec;
    Ball q(q0), u, mu;
    form_variance(u, f_, q, e);
    if (!arb_is_zero(u)) return false;
    mean(mu, f_, q, e);
    return !arb_is_positive(mu);
  }

 private:
  void mean(arb_t mu, const Form& f, const arb_t q, slong prec) const {
    Ball one_q, t;
    arb_sub_ui(one_q, q, 1, prec);
    arb_neg(one_q, one_q);
    arb_set_d(t, p_.mva);
    arb_mul(mu, one_q, t, prec);
    arb_addmul(mu, q, f.M, prec);
    sub_d(mu, mu, p_.msa, prec);
  }

  static void form_variance(arb_t u, const Form& f, const arb_t q, slong prec) {
    Ball one_q, t;
    arb_sub_ui(one_q, q, 1, prec);
    arb_neg(one_q, one_q);
    arb_sqr(t, one_q, prec);
    arb_mul(u, t, f.A, prec);
    arb_sqr(t, q, prec);
    arb_addmul(u, t, f.B, prec);
    arb_mul(t, q, one_q, prec);
    arb_mul(t, t, f.C, prec);
    arb_mul_2exp_si(t, t, 1);
    arb_add(u, u, t, prec);
  }

  // k, rho and, when dk is not null, k' and rho' at q.
  void weigh(arb_t k, arb_t rho, arb_t dk, arb_t drho, const Form& f, const arb_t q,
             slong prec) const {
    Ball u, s, n, mu, one_q, t, du, ds_s, dmu;
    form_variance(u, f, q, prec);
    arb_sqrt(s, u, prec);
    arb_sub_ui(one_q, q, 1, prec);
    arb_neg(one_q, one_q);
    arb_mul(n, q, f.D, prec);
    arb_addmul(n, one_q, f.E, prec);
    mean(mu, f, q, prec);
    arb_div(k, mu, s, prec);
    arb_neg(k, k);
    arb_mul(t, s_aw_, s, prec);
    arb_div(rho, n, t, prec);
    if (dk == nullptr) return;
    // u' = -2 (1 - q) A + 2 q B + 2 (1 - 2 q) C;  s' / s = u' / (2 u)
    arb_mul(du, q, f.B, prec);
    arb_submul(du, one_q, f.A, prec);
    arb_mul_2exp_si(t, q, 1);
    arb_sub_ui(t, t, 1, prec);
    arb_submul(du, t, f.C, prec);
    arb_mul_2exp_si(du, du, 1);
    arb_div(ds_s, du, u, prec);
    arb_mul_2exp_si(ds_s, ds_s, -1);
    // k' = (-mu' + mu s'/s) / s,  mu' = M - mva
    sub_d(dmu, f.M, p_.mva, prec);
    arb_mul(t, mu, ds_s, prec);
    arb_sub(t, t, dmu, prec);
    arb_div(dk, t, s, prec);
    // rho' = (n' - n s'/s) / (s_aw s),  n' = D - E
    arb_sub(t, f.D, f.E, prec);
    arb_submul(t, n, ds_s, prec);
    arb_div(t, t, s, prec);
    arb_div(drho, t, s_aw_, prec);
  }

  void joint(arb_t out, const Form& f, const arb_t q, slong goal, slong prec) const {
    Ball k, rho;
    weigh(k, rho, nullptr, nullptr, f, q, prec);
    upper_probability(out, f.h, k, rho, goal, prec, work_);
  }

  // L and L' over the ball q, from L at q_m.
  void over(arb_t L, arb_t dL, const Form& f, const arb_t q, const arb_t qm, const arb_t Lm,
            slong prec) const {
    Ball k, rho, dk, drho, lk, lr, d;
    weigh(k, rho, dk, drho, f, q, prec);
    // k and rho between their values at the ends of q where they are monotone.
    if (arb_is_finite(dk) && arb_is_finite(drho) &&
        (!arb_contains_zero(dk) || !arb_contains_zero(drho))) {
      Ball qe, ka, ra, kb, rb;
      arf_t e;
      arf_init(e);
      arb_get_lbound_arf(e, q, prec);
      arb_set_arf(qe, e);
      weigh(ka, ra, nullptr, nullptr, f, qe, prec);
      arb_get_ubound_arf(e, q, prec);
      arb_set_arf(qe, e);
      weigh(kb, rb, nullptr, nullptr, f, qe, prec);
      arf_clear(e);
      if (!arb_contains_zero(dk)) {
        arb_union(ka, ka, kb, prec);
        if (!arb_intersection(k, k, ka, prec)) arb_set(k, ka);
      }
      if (!arb_contains_zero(drho)) {
        arb_union(ra, ra, rb, prec);
        if (!arb_intersection(rho, rho, ra, prec)) arb_set(rho, ra);
      }
    }
    upper_partials(lk, lr, f.h, k, rho, prec);
    arb_mul(dL, lk, dk, prec);
    arb_addmul(dL, lr, drho, prec);
    arb_sub(d, q, qm, prec);
    arb_mul(L, dL, d, prec);
    arb_add(L, L, Lm, prec);
    if (arb_is_finite(L) && arb_is_positive(L) && arb_rel_accuracy_bits(L) >= 2) return;
    // Where L changes by orders of magnitude over the ball (its tails), the
    // mean value loses its sign: L is decreasing in k and increasing in rho,
    // so its range over the ball lies between its values at two corners.
    Ball corner, lo, hi, low, high;
    arf_t a;
    arf_init(a);
    arb_get_ubound_arf(a, k, prec);
    arb_set_arf(lo, a);
    arb_get_lbound_arf(a, rho, prec);
    arb_set_arf(hi, a);
    upper_probability(low, f.h, lo, hi, 16, 32 > prec ? 32 : prec, work_);
    arb_get_lbound_arf(a, k, prec);
    arb_set_arf(lo, a);
    arb_get_ubound_arf(a, rho, prec);
    arb_set_arf(hi, a);
    upper_probability(high, f.h, lo, hi, 16, 32 > prec ? 32 : prec, work_);
    arf_clear(a);
    if (arb_is_finite(low) && arb_is_finite(high)) {
      arf_t l, u;
      arf_init(l);
      arf_init(u);
      arb_get_lbound_arf(l, low, prec);
      arb_get_ubound_arf(u, high, prec);
      if (arf_sgn(l) < 0) arf_zero(l);
      arb_set_interval_arf(corner, l, u, prec);
      arf_clear(l);
      arf_clear(u);
      if (!arb_is_finite(L) || !arb_intersection(L, L, corner, prec)) arb_set(L, corner);
    }
    if (!arb_is_finite(L)) {
      set_unit(L);
      return;
    }
    arb_nonnegative_part(L, L);
  }

  Params p_;
  Response response_;
  Ball s_aw_;
  Form c_, f_;
};

// Party A with v and w constant.
class StepModel final : public ResidualModel {
 public:
  explicit StepModel(const Params& p) : p_(p), response_(p) {
    const slong e = exact_prec;
    arb_set_d(prior_, p.mwa);
    sub_d(prior_, prior_, p.maa, e);
    normal_cdf(prior_, prior_, 256);
    arb_set_d(g0_, p.mva);
    sub_d(g0_, g0_, p.msa, e);
    arb_set_d(g1_, p.mwa);
    sub_d(g1_, g1_, p.mva, e);
  }

  void point(PointValue& out, const arf_t x, slong, slong prec) const override {
    Ball g, xb;
    response_.point(out.q, x, prec);
    gap(g, out.q, prec);
    arb_set_arf(xb, x);
    arb_sub(out.r, xb, prior_, prec);
    if (arb_is_negative(g)) arb_set(out.r, xb);
    if (!arb_is_positive(g) && !arb_is_negative(g)) arb_union(out.r, out.r, xb, prec);
  }

  void enclose(Enclosure& out, const arf_t lo, const arf_t hi, const arf_t, const PointValue&,
               slong prec) const override {
    Ball x, q, dq, g, r;
    bool dq_ok;
    arb_set_interval_arf(x, lo, hi, prec);
    response_.interval(q, dq, dq_ok, lo, hi, prec);
    gap(g, q, prec);
    out.smooth = false;
    out.may_jump = false;
    out.no_root = false;
    if (arb_is_negative(g)) {  // r = x > 0 on the interval
      out.no_root = true;
      return;
    }
    if (!arb_is_positive(g)) {
      out.may_jump = true;
      return;
    }
    // r = x - prior: slope 1 whatever pr does.
    arb_sub(r, x, prior_, prec);
    arb_one(out.dr);
    out.smooth = true;
    out.no_root = arb_is_positive(r) || arb_is_negative(r);
  }

  // One sign change of g(pr(x)) on [lo, hi], proven by the signs at the
  // ends and d/dx g(pr(x)) = (mwa - mva) q' of one sign; no root: r = x > 0
  // on one side and x - prior of one sign on the whole interval.
  bool jump_without_root(const arf_t lo, const arf_t hi, slong prec) const override {
    Ball qa, qb, ga, gb, q, dq, x, r, slope;
    bool dq_ok;
    response_.point(qa, lo, prec);
    response_.point(qb, hi, prec);
    gap(ga, qa, prec);
    gap(gb, qb, prec);
    if (sign_of(ga) == 2 || sign_of(gb) == 2 || sign_of(ga) == sign_of(gb)) return false;
    response_.interval(q, dq, dq_ok, lo, hi, prec);
    if (!dq_ok) return false;
    arb_mul(slope, g1_, dq, prec);
    if (sign_of(slope) == 2) return false;
    arb_set_interval_arf(x, lo, hi, prec);
    arb_sub(r, x, prior_, prec);
    return sign_of(r) != 2;
  }

  // r(0) = 0 when A, weighing by pr(0) > 0, never acts in case f: g(pr(0)) <= 0.
  bool zero_at_origin() const override {
    const double q0 = step_response(p_);
    if (q0 == 0.0) return false;
    Ball g, q(q0);
    gap(g, q, exact_prec);
    return !arb_is_positive(g);
  }

 private:
  // g(q) = (mva - msa) + q (mwa - mva)
  void gap(arb_t g, const arb_t q, slong prec) const {
    arb_mul(g, q, g1_, prec);
    arb_add(g, g, g0_, prec);
  }

  Params p_;
  Response response_;
  Ball prior_, g0_, g1_;
};

}  // namespace

std::unique_ptr<ResidualModel> make_residual_model(const Params& p) {
  Ball v, t;
  arb_set_d(v, p.swwa);
  arb_add_ui(v, v, 1, exact_prec);
  arb_set_d(t, p.sawa);
  arb_submul_ui(v, t, 2, exact_prec);
  if (!arb_is_positive(v)) return nullptr;
  if (p.svva == 0.0 && p.swwa == 0.0) return std::make_unique<StepModel>(p);
  return std::make_unique<SmoothModel>(p);
}

}  // namespace kzrv::certified
