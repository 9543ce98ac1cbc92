// The residual in float64 interval arithmetic: the formulas of the smooth
// model, every operation rounded outward (numeric/interval.hpp), Phi and
// phi by normal/phi_enclosure.hpp, the bivariate upper probability L and
// its partials by normal/bivariate_enclosure.hpp.
//
// Party B's response, for x > 0,
//   m = x (mwb - mvb) + (mvb - mcb),  v = x^2 + (1 - x)^2 svvb + 2 x (1 - x) svwb,
//   q = Phi(z),  z = m / sqrt v,  q' = phi(z) (m' - m v' / (2 v)) / sqrt v;
// m is linear and v quadratic in x, so z and z' over an interval are
// enclosed as a linear over a root quadratic (numeric/
// linear_over_root_quadratic.hpp: z turns at most once, z' has a linear
// numerator), finite wherever v > 0 however wide the interval.
// With svvb = 0, z = (mwb - mvb) + (mvb - mcb) / x, monotone: over (0, hi]
// q lies between its limit at 0+ and q(hi), and q' is not enclosed there.
//
// Each joint probability is L(h, k(q), rho(q)) with
//   u = (1 - q)^2 A + q^2 B + 2 q (1 - q) C = s^2,  n = q D + (1 - q) E,
//   mu = (1 - q) mva + q M - msa,  k = -mu / s,  rho = n / (s_aw s) in [-1, 1],
//   case c: A = svva, B = 1, C = svaa, D = 1 - sawa, E = svaa - svwa, M = maa;
//   case f: A = svva, B = swwa, C = svwa, D = swwa - sawa, E = svwa - svaa, M = mwa;
// h = (mwa - maa) / s_aw for c and its negative for f, and
//   k' = (-mu' + mu s' / s) / s,  rho' = (n' - n s' / s) / (s_aw s),  s' / s = u' / (2 u).
// Over an interval of q, k and rho s_aw are linear over the root of u
// (k: -mu = (msa - mva) + (mva - M) q; rho s_aw: n = E + (D - E) q), so they
// and their slopes are enclosed by that form too, without the losses of
// q's four occurrences (which pushed rho to +-1 and u to 0).
// Over an interval with midpoint m:
//   L(pr(X)) in L(q_m) + (L_k k' + L_rho rho')(pr(X)) (pr(X) - q_m),
// or, where that loses the sign of L, between L at the corners
// (k_hi, rho_lo) and (k_lo, rho_hi) of the box of (k, rho) (L falls in k,
// rises in rho);
//   P = pfn / (pc + pfn) = 1 / (1 + pc / pfn), increasing in pfn and
//   decreasing in pc, so P(X) lies between its values at the boxes' corners;
//   P' = (pfn' pc - pc' pfn) / (pc + pfn)^2,  r' = 1 - P' q',
//   r(X) in (X - P(pr(X))) and in r(m) + r'(X) (X - m).
// Where L falls outside the regimes of its enclosure (normal/
// bivariate_enclosure.hpp), the point is not known and the range decides
// nothing.
#include "model/residual_bounds.hpp"

#include <cmath>

#include "normal/bivariate_enclosure.hpp"
#include "normal/phi_enclosure.hpp"

namespace kzrv {

using interval::Interval;

namespace {

Interval pt(double x) noexcept { return Interval::point(x); }
Interval diff(double a, double b) noexcept { return pt(a) - pt(b); }
const Interval unit{0.0, 1.0};

// P = pfn / (pc + pfn) over boxes of pc, pfn (both >= 0), within [0, 1].
Interval posterior(Interval pc, Interval pfn) noexcept {
  pc = interval::nonnegative(pc);
  pfn = interval::nonnegative(pfn);
  auto at = [](double c, double f) {
    // 1 / (1 + c / f) at one corner, enclosed
    if (f == 0.0) return c > 0.0 ? pt(0.0) : unit;
    if (c == 0.0) return pt(1.0);
    return pt(1.0) / (pt(1.0) + pt(c) / pt(f));
  };
  const Interval low = at(pc.hi, pfn.lo), high = at(pc.lo, pfn.hi);
  const Interval P{std::fmax(low.lo, 0.0), std::fmin(high.hi, 1.0)};
  return P.lo <= P.hi && P.finite() ? P : unit;
}

}  // namespace

ResidualBounds::ResidualBounds(const Params& p) noexcept
    : flat_v_(p.svvb == 0.0), c_sign_(p.mvb > p.mcb ? 1 : p.mvb < p.mcb ? -1 : 0), mva_(p.mva),
      msa_(p.msa) {
  dm_ = diff(p.mwb, p.mvb);
  c_ = diff(p.mvb, p.mcb);
  svvb_ = pt(p.svvb);
  svwb_ = pt(p.svwb);
  const Interval v = pt(1.0) + pt(p.swwa) - interval::scale(pt(p.sawa), 1);
  applies_ = v.positive() && !(p.svva == 0.0 && p.swwa == 0.0);
  s_aw_ = interval::sqrt(v);
  const Interval h = diff(p.mwa, p.maa) / s_aw_;
  c_form_ = Form{pt(p.svva), pt(1.0), pt(p.svaa), diff(1.0, p.sawa), diff(p.svaa, p.svwa), pt(p.maa),
                 h, interval::margin(h), {}, {}};
  f_form_ = Form{pt(p.svva), pt(p.swwa), pt(p.svwa), diff(p.swwa, p.sawa), diff(p.svwa, p.svaa),
                 pt(p.mwa), -h, interval::margin(-h), {}, {}};
  // u = A + 2 (C - A) q + (A + B - 2 C) q^2
  for (Form* f : {&c_form_, &f_form_}) {
    const Interval c1 = f->C - f->A, c2 = f->A + f->B - interval::scale(f->C, 1);
    f->k = {diff(p.msa, p.mva), pt(p.mva) - f->M, f->A, c1, c2};
    f->rho = {f->E, f->D - f->E, f->A, c1, c2};
  }
  // v = svvb + 2 (svwb - svvb) x + (1 + svvb - 2 svwb) x^2
  z_ = {c_, dm_, svvb_, diff(p.svwb, p.svvb), pt(1.0) + svvb_ - interval::scale(svwb_, 1)};
}

// z = m / sqrt(v) and z' over x, by the formula (x > 0, or svvb > 0;
// not for flat_v_ with c_sign_ = 0, where z is the constant dm_).
void ResidualBounds::argument(Interval x, Interval& z, Interval& dz) const noexcept {
  if (flat_v_) {
    z = dm_ + c_ / x;
    dz = -(c_ / sqr(x));
    return;
  }
  const Interval one_x = pt(1.0) - x;
  const Interval m = x * dm_ + c_;
  const Interval v = sqr(x) + sqr(one_x) * svvb_ + interval::scale(x * one_x * svwb_, 1);
  const Interval sv = interval::sqrt(v);
  z = m / sv;
  // v' = 2 x - 2 (1 - x) svvb + 2 (1 - 2 x) svwb
  const Interval dv =
      interval::scale(x - one_x * svvb_ + (pt(1.0) - interval::scale(x, 1)) * svwb_, 1);
  dz = (dm_ - interval::scale(m * dv / v, -1)) / sv;
}

// q at the double x (x > 0, or svvb > 0).
Interval ResidualBounds::response_at(double x) const noexcept {
  if (flat_v_ && c_sign_ == 0) return interval::normal_cdf(dm_);
  Interval z, unused;
  argument(pt(x), z, unused);
  return interval::normal_cdf(z);
}

void ResidualBounds::response_over(double lo, double hi, Interval& q, Interval& dq,
                                   bool& dq_known) const noexcept {
  dq_known = true;
  if (flat_v_ && c_sign_ != 0 && lo == 0.0) {
    q = hull(response_at(hi), pt(c_sign_ > 0 ? 1.0 : 0.0));
    dq = Interval::whole();
    dq_known = false;
    return;
  }
  if (flat_v_ && c_sign_ == 0) {
    q = interval::normal_cdf(dm_);
    dq = pt(0.0);
    return;
  }
  if (!flat_v_) {
    const interval::RatioRange z = interval::ratio_over(z_, lo, hi);
    q = interval::normal_cdf(z.f);
    dq = interval::normal_density(z.f) * z.df;
    return;
  }
  // x > 0 here: z = dm + c / x is monotone, between its end values.
  Interval z, dz;
  argument(Interval{lo, hi}, z, dz);
  dq = interval::normal_density(z) * dz;
  q = hull(response_at(lo), response_at(hi));
}

ResidualBounds::Weights ResidualBounds::weigh(const Form& f, Interval q) const noexcept {
  const Interval one_q = pt(1.0) - q;
  const Interval u = interval::nonnegative(sqr(one_q) * f.A + sqr(q) * f.B +
                                           interval::scale(q * one_q * f.C, 1));
  const Interval s = interval::sqrt(u);
  const Interval n = q * f.D + one_q * f.E;
  const Interval mu = one_q * pt(mva_) + q * f.M - pt(msa_);
  // rho is a correlation: within [-1, 1] whatever its enclosure's overshoot.
  return Weights{-(mu / s), meet(n / (s_aw_ * s), Interval{-1.0, 1.0}), Interval::whole(),
                 Interval::whole()};
}

ResidualBounds::Weights ResidualBounds::weigh_over(const Form& f, Interval q) const noexcept {
  const interval::RatioRange k = interval::ratio_over(f.k, q.lo, q.hi);
  const interval::RatioRange rho = interval::ratio_over(f.rho, q.lo, q.hi);
  return Weights{k.f, meet(rho.f / s_aw_, Interval{-1.0, 1.0}), k.df, rho.df / s_aw_};
}

Interval ResidualBounds::joint(const Form& f, Interval q) const noexcept {
  const Weights w = weigh(f, q);
  return interval::upper_probability(f.h, w.k, w.rho, f.of_h);
}

void ResidualBounds::joint_over(const Form& f, Interval q, Interval qm, Interval Lm, Interval& L,
                                Interval& dL) const noexcept {
  const Weights w = weigh_over(f, q);
  const interval::UpperPartials d = interval::upper_partials(f.h, w.k, w.rho);
  dL = d.dk * w.dk + d.drho * w.drho;
  L = Lm + dL * (q - qm);
  if (L.finite() && L.lo > 0.0) return;
  // The corners: L falls in k and rises in rho.
  const Interval low = interval::upper_probability(f.h, pt(w.k.hi), pt(w.rho.lo), f.of_h);
  const Interval high = interval::upper_probability(f.h, pt(w.k.lo), pt(w.rho.hi), f.of_h);
  if (low.finite() && high.finite()) {
    const Interval corner{std::fmax(low.lo, 0.0), high.hi};
    L = L.finite() ? meet(L, corner) : corner;
  }
  L = L.finite() ? interval::nonnegative(L) : unit;
}

ResidualPoint ResidualBounds::at(double x) const noexcept {
  ResidualPoint out{};
  if (flat_v_ && c_sign_ != 0 && x == 0.0) {
    out.q = pt(c_sign_ > 0 ? 1.0 : 0.0);
  } else {
    out.q = response_at(x);
  }
  out.pc = joint(c_form_, out.q);
  out.pfn = joint(f_form_, out.q);
  out.known = out.pc.finite() && out.pfn.finite();
  out.r = out.known ? pt(x) - posterior(out.pc, out.pfn) : Interval::whole();
  return out;
}

ResidualRange ResidualBounds::over(double lo, double hi, double mid, const ResidualPoint& at_mid) const noexcept {
  ResidualRange out{false, false, Interval::whole(), Interval::whole()};
  if (!applies_ || !at_mid.known) return out;
  Interval q, dq, pc, pfn, dpc, dpfn;
  bool dq_known;
  response_over(lo, hi, q, dq, dq_known);
  joint_over(c_form_, q, at_mid.q, at_mid.pc, pc, dpc);
  joint_over(f_form_, q, at_mid.q, at_mid.pfn, pfn, dpfn);
  const Interval X{lo, hi};
  Interval r = X - posterior(pc, pfn);
  // P' = (pfn' pc - pc' pfn) / pa^2,  r' = 1 - P' q'
  const Interval dP = (dpfn * pc - dpc * pfn) / sqr(pc + pfn);
  out.dr = pt(1.0) - dP * dq;
  out.smooth = dq_known && out.dr.finite();
  if (out.smooth) {
    const Interval mv = at_mid.r + out.dr * (X - pt(mid));
    if (mv.finite()) r = meet(r, mv);
  }
  out.r = r;
  out.no_root = r.finite() && !r.holds_zero();
  return out;
}

}  // namespace kzrv
