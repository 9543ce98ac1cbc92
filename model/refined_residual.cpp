// The refined residual r(x) = x - pfn(q) / (pc(q) + pfn(q)), q = pr(x),
// with the joint probabilities from the rational arcsine method
// (bivariate_rational: absolute error below 3e-16 instead of the
// five-point method's 1e-7, and relative accuracy in the tails, so that a
// joint probability far below 1 keeps its sign and its digits), and its
// derivatives in closed form.
//
// Each joint probability is L(h, k, rho) of two standardised forms.  For
// case c (u = a_A, o = w_A) and case f (u = w_A, o = a_A), with
// D = o - u deciding the case against u's side and W = (1 - q) v_A + q u:
//   A   = Var(a_A - w_A) = swwa + 1 - 2 sawa,        h   = (m_o - m_u) / sqrt(A)
//   V   = (1 - q)^2 svva + q^2 var_u + 2 q (1 - q) cov(v, u)
//   M   = (1 - q) mva + q m_u - msa,                 k   = -M / sqrt(V)
//   C   = q (var_u - sawa) + (1 - q)(cov(v, u) - cov(v, o)),  rho = C / sqrt(A V)
// (var_u = 1 for case c).  The chain rule through h, k and rho gives
//   dL = g_A dA + g_N d(m_o - m_u) + g_V dV + g_M dM + g_C dC,
//   g_A = -(L_h h + L_rho rho) / (2A),   g_N = L_h / sqrt(A),
//   g_V = -(L_k k + L_rho rho) / (2V),   g_M = -L_k / sqrt(V),
//   g_C = L_rho / sqrt(A V),
// with L_h, L_k, L_rho from upper_partials, and A, m_o - m_u, V, M, C
// polynomials in q and the quantities.
//
// pr(x) = Phi(z) = Q(-z) by normal_upper, relative-accurate in its lower
// tail (phid, the legacy method's Phi, is accurate there in absolute terms
// only), z = m / sqrt(v), m = x mwb + (1 - x) mvb - mcb,
// v = x^2 + (1 - x)^2 |svvb| + 2 x (1 - x) svwb: dpr = phi(z) (dm / sqrt(v)
// - z dv / (2 v)).  At x = 0 pr is the step in the means; its partials
// there are 0.
//
// With P = pfn / pa the posterior,
//   dP = ((1 - P) dpfn - P dpc) / pa,
//   dR/dx = 1 - P_q pr_x,   dR/dtheta = -(P_theta + P_q pr_theta).
// On the branch pr = 0 (A decides on the means) R = x - prior and pa is a
// step: dR/dx = 1, dR/dtheta = -dprior/dtheta, d pa = 0.  Where pr is 0
// by underflow alone (response_underflows) the joint probabilities are
// those at weight 0, their limit, with pr's partials 0.
//
// Deep in the tails a limit k = -M / sqrt(V) rounded by a few ulps moves L
// by about k^2 eps relatively, and the posterior with it; where |k| > 4 the
// exact k of the set's doubles is formed in double-double and L corrected
// to first order, L + dL/dk (k exact - k), dL/dk from upper_partials
// (already at hand where the slope is computed).
//
// The logarithms (logs): log pr and log(1 - pr) = log Q(-z), log Q(z) by
// log_normal_upper; log pa = log(pc + pfn) from the joint probabilities'
// logarithms (log_bivariate_rational), so that they stay finite where the
// probabilities underflow; log(1 - pa) by log1p(-pa) where 1 - pa >= 1e-2,
// else from the orthants where A does not act, L(h, -k, -rho) of each
// case, never by the subtraction 1 - pa.
//
// Square roots are sqrt here (the model's power 0.5 gives the same value
// up to an ulp for the variances of valid sets).  The means M and m are
// formed by differences (model/weighted_mean.hpp), so that k and z are
// accurate relative to their own size whatever the scale of the means.
//
// Four sets at once (RefinedLanes, model/refined_lanes.hpp): the forms, the
// response, the upper partials and the chain rule are templates over the
// value, instantiated for one double (the code for one set) and for four
// lanes (normal/exp_lanes.hpp), each lane making the double code's IEEE
// operations in its order, with the library calls (erfc, the bivariate
// routine) made lane by lane.  So a lane gives its set's doubles exactly,
// on AVX2 and on the base code alike.  The common path only is on lanes:
// x = 0 with a slope, pr = 0, a form that is not finite, a limit beyond
// k_exact_from or |rho| >= 1 send their lane to the code for one set.
#include "model/refined_residual.hpp"

#include <cfloat>
#include <cmath>

#include "model/prepared_residual.hpp"
#include "model/refined_lanes.hpp"
#include "model/weighted_mean.hpp"
#include "normal/bivariate_rational.hpp"
#include "normal/normal_tail.hpp"
#include "normal/upper_partials.hpp"
#include "numeric/error_free.hpp"

namespace kzrv {
namespace {

constexpr double inv_sqrt_2pi = 0.3989422804014327;
constexpr int n_q = quantity_count;

// Where a form has no variance its limit is infinite and L does not depend
// on it locally: a zero partial of L then stands for an exact zero, and
// 0 * inf or 0 / 0 in the chain rule must give 0.
// On a double or on four lanes (exp_lanes.hpp), as the code below.
template <class V>
[[gnu::always_inline]] inline V times(V d, V u) noexcept {
  return lanes::pick(d == 0.0, V{}, d * u);
}
template <class V>
[[gnu::always_inline]] inline V ratio(V d, V u) noexcept {
  return lanes::pick(d == 0.0, V{}, d / u);
}

template <class V>
[[gnu::always_inline]] inline V root(V v) noexcept {
  return lanes::each([](double z) { return std::sqrt(z); }, v);
}

// log(exp(a) + exp(b)) without overflow or underflow.
inline double log_sum(double a, double b) noexcept {
  if (a < b) {
    const double t = a;
    a = b;
    b = t;
  }
  if (a == -HUGE_VAL) return a;
  return a + std::log1p(std::exp(b - a));
}

// One case's quantities: which of them play u and o.
struct CaseLayout {
  int var_u;   // -1 for the fixed variance 1 of a_A
  int cov_vu, cov_vo, mean_u, mean_o;
};
constexpr CaseLayout case_c{-1, q_svaa, q_svwa, q_maa, q_mwa};
constexpr CaseLayout case_f{q_swwa, q_svwa, q_svaa, q_mwa, q_maa};

// A quantity of the set (Params, or SetLanes: four sets).
template <class P>
[[gnu::always_inline]] inline auto at(const P& p, int q) noexcept {
  switch (q) {
    case q_msa: return p.msa;
    case q_mva: return p.mva;
    case q_maa: return p.maa;
    case q_mwa: return p.mwa;
    case q_svva: return p.svva;
    case q_svaa: return p.svaa;
    case q_svwa: return p.svwa;
    case q_sawa: return p.sawa;
    case q_swwa: return p.swwa;
    default: return decltype(p.msa){} + 1.0;  // var_u of case c
  }
}

// The mean of a weighted form (weighted_mean.hpp); on lanes its first
// form alone, a lane where it is not finite being taken by the code for
// one set.
[[gnu::always_inline]] inline double weighted_mean(double wa, double a, double wb, double b,
                                                   double c) noexcept {
  return mean_by_differences(wa, a, wb, b, c);
}
[[gnu::always_inline]] inline lanes::f64x4 weighted_mean(lanes::f64x4 wa, lanes::f64x4 a,
                                                         lanes::f64x4 wb, lanes::f64x4 b,
                                                         lanes::f64x4 c) noexcept {
  return wa * (a - c) + wb * (b - c);
}

// The standardised forms of one case at weight q.
template <class V = double>
struct Forms {
  V v, sv, m, k, c, rho;
};

template <class P, class V>
[[gnu::always_inline]] inline Forms<V> forms(V q, const P& p, const CaseLayout& cl,
                                             V s_aw) noexcept {
  const V var_u = at(p, cl.var_u), cov_vu = at(p, cl.cov_vu);
  const V cov_vo = at(p, cl.cov_vo), mean_u = at(p, cl.mean_u);
  const V v = (1.0 - q) * (1.0 - q) * p.svva + q * q * var_u + 2.0 * q * (1.0 - q) * cov_vu;
  const V sv = root(v);
  const V m = weighted_mean(1.0 - q, p.mva, q, mean_u, p.msa);
  const V c = q * (var_u - p.sawa) + (1.0 - q) * (cov_vu - cov_vo);
  return Forms<V>{v, sv, m, -m / sv, c, c / (s_aw * sv)};
}

// A double-double number hi + lo (lo not renormalised: only its sum is used).
struct Twin {
  double hi, lo;
};
inline Twin twin_times(double a, double b) noexcept {
  const double p = a * b;
  return Twin{p, product_error(a, b, p)};
}
inline Twin twin_times(const Twin& a, double b) noexcept {
  const Twin p = twin_times(a.hi, b);
  return Twin{p.hi, p.lo + a.lo * b};
}
inline Twin twin_times(const Twin& a, const Twin& b) noexcept {
  const Twin p = twin_times(a.hi, b.hi);
  return Twin{p.hi, p.lo + a.hi * b.lo + a.lo * b.hi};
}
inline Twin plus(const Twin& a, const Twin& b) noexcept {
  const double s = a.hi + b.hi;
  return Twin{s, sum_error(a.hi, b.hi, s) + a.lo + b.lo};
}
inline Twin twin_minus(double a, double b) noexcept {
  const double s = a - b;
  return Twin{s, sum_error(a, -b, s)};
}

// Beyond this |k| the rounding of k is taken back (k_remainder).
constexpr double k_exact_from = 4.0;

// The exact k at weight q minus the double f.k: m, v and sqrt(v) in
// double-double from the set's doubles, m by its differences as f.m is
// (weighted_mean.hpp), so that it is exact relative to their scale, not to
// that of the means.  A limit k rounded by a few ulps moves L by about
// k^2 eps relatively (1e-13 at k = 30), and the ratio pfn / pa by as much:
// the first-order correction L + dL/dk (k exact - k) removes it where
// |k| > k_exact_from.
double k_remainder(double q, const Params& p, const CaseLayout& cl, const Forms<>& f) noexcept {
  const double var_u = at(p, cl.var_u), cov_vu = at(p, cl.cov_vu), mean_u = at(p, cl.mean_u);
  const double o = 1.0 - q;
  const Twin omq{o, -q - (o - 1.0)};  // exact: |1| >= |q|
  const Twin m = plus(twin_times(omq, twin_minus(p.mva, p.msa)),
                      twin_times(twin_minus(mean_u, p.msa), q));
  const Twin om2 = twin_times(omq.hi, omq.hi);
  const Twin om2x{om2.hi, om2.lo + 2.0 * omq.hi * omq.lo};
  const Twin v = plus(plus(twin_times(om2x, p.svva), twin_times(twin_times(q, q), var_u)),
                      twin_times(twin_times(omq, 2.0 * q), cov_vu));
  const double sv = std::sqrt(v.hi);
  const Twin ss = twin_times(sv, sv);
  const double sv_lo = (((v.hi - ss.hi) - ss.lo) + v.lo) / (2.0 * sv);
  const double k1 = -m.hi / sv;
  const Twin ks = twin_times(k1, sv);
  const double num = ((-m.hi - ks.hi) - ks.lo) - m.lo - k1 * sv_lo;
  return (k1 - f.k) + num / sv;
}

// L + dL/dk (k exact - k) where |k| > k_exact_from (dk = dL/dk).
inline double with_exact_k(double value, double dk, double q, const Params& p,
                           const CaseLayout& cl, const Forms<>& f) noexcept {
  const double a = std::fabs(f.k);
  if (!(a > k_exact_from && a < 1e100) || !(dk != 0.0)) return value;
  // Near DBL_MAX the double-double forms overflow: no correction there.
  const double r = k_remainder(q, p, cl, f);
  return std::isfinite(r) ? value + dk * r : value;
}

// L alone (its partial in k only where the correction needs it).
double case_value(double q, const Params& p, const CaseLayout& cl, const RationalLimit& h,
                  const Forms<>& f) noexcept {
  const double value = bivariate_rational(h, f.k, f.rho);
  const double a = std::fabs(f.k);
  if (!(a > k_exact_from && a < 1e100)) return value;
  return with_exact_k(value, upper_partials_kr(h.h, f.k, f.rho).dk, q, p, cl, f);
}

// L and its derivative in q.
template <class V = double>
struct CaseSlope {
  V value, dq;
};

// The gradient of L in the case's variance v, mean m and covariance c at
// fixed h (k = -m / sqrt(v), rho = c / (s_aw sqrt(v))), and dL/dq through
// dv/dq, dm/dq and dc/dq.
template <class V = double>
struct FormGradient {
  V g_v, g_m, g_c, dq;
};

// d: the partials dL/dk and dL/dr.
template <class P, class V>
[[gnu::always_inline]] inline FormGradient<V> form_gradient(V q, const P& p, const CaseLayout& cl,
                                                            V s_aw, const Forms<V>& f, V dk,
                                                            V dr) noexcept {
  const V var_u = at(p, cl.var_u), cov_vu = at(p, cl.cov_vu);
  const V cov_vo = at(p, cl.cov_vo), mean_u = at(p, cl.mean_u);
  // Twice the gradient times half the derivatives of v, m and c in q: the
  // same products (the factors 2 are exact), without 2 v, 2 svva or the
  // differences of the quantities overflowing near DBL_MAX.
  const V g_v2 = ratio(-(times(dk, f.k) + times(dr, f.rho)), f.v);
  const V g_m = ratio(-dk, f.sv);
  const V g_c = ratio(dr, s_aw * f.sv);
  const V half_v_q = -(1.0 - q) * p.svva + q * var_u + (1.0 - 2.0 * q) * cov_vu;
  const V half_m_q = 0.5 * mean_u - 0.5 * p.mva;
  const V half_c_q = (0.5 * var_u - 0.5 * p.sawa) - (0.5 * cov_vu - 0.5 * cov_vo);
  return FormGradient<V>{0.5 * g_v2, g_m, g_c,
                         g_v2 * half_v_q + (2.0 * g_m) * half_m_q + (2.0 * g_c) * half_c_q};
}

inline FormGradient<> form_gradient(double q, const Params& p, const CaseLayout& cl, double s_aw,
                                    const Forms<>& f, const UpperPartials& d) noexcept {
  return form_gradient(q, p, cl, s_aw, f, d.dk, d.dr);
}

inline CaseSlope<> case_slope(double q, const Params& p, const CaseLayout& cl, double s_aw,
                              const RationalLimit& h) noexcept {
  const Forms<> f = forms(q, p, cl, s_aw);
  const UpperPartials d = upper_partials_kr(h.h, f.k, f.rho);
  const double value = with_exact_k(bivariate_rational(h, f.k, f.rho), d.dk, q, p, cl, f);
  return CaseSlope<>{value, form_gradient(q, p, cl, s_aw, f, d).dq};
}

// L (or `known`, when it is not NaN), its derivative in q and its partials
// in the quantities at fixed q.
template <class V = double>
struct CasePartials {
  V value, dq;
  V d[n_q];
};

// dL/dq and the partials of L in the quantities at fixed q (added to g,
// zero on entry) from those in its limits and correlation, dh, dk, dr.
template <class P, class V>
[[gnu::always_inline]] inline void case_gradient(V q, const P& p, const CaseLayout& cl, V a,
                                                 V s_aw, V h, const Forms<V>& f, V dh, V dk,
                                                 V dr, V& dq, V* g) noexcept {
  const V g_a = ratio(-(times(dh, h) + times(dr, f.rho)), 2.0 * a);
  const V g_n = ratio(dh, s_aw);
  const FormGradient<V> fg = form_gradient(q, p, cl, s_aw, f, dk, dr);
  const V g_v = fg.g_v, g_m = fg.g_m, g_c = fg.g_c;
  dq = fg.dq;
  g[q_svva] += g_v * (1.0 - q) * (1.0 - q);
  if (cl.var_u >= 0) g[cl.var_u] += g_v * q * q + g_c * q;
  g[cl.cov_vu] += g_v * 2.0 * q * (1.0 - q) + g_c * (1.0 - q);
  g[cl.cov_vo] += -g_c * (1.0 - q);
  g[q_sawa] += -g_c * q - 2.0 * g_a;
  g[q_swwa] += g_a;
  g[q_mva] += g_m * (1.0 - q);
  g[cl.mean_u] += g_m * q - g_n;
  g[cl.mean_o] += g_n;
  g[q_msa] += -g_m;
}

CasePartials<> case_partials(double q, const Params& p, const CaseLayout& cl, double a,
                             double s_aw, const RationalLimit& hl, double known) noexcept {
  const double h = hl.h;
  const Forms<> f = forms(q, p, cl, s_aw);
  const UpperPartials d = upper_partials(h, f.k, f.rho);
  CasePartials<> out{
      known == known ? known
                     : with_exact_k(bivariate_rational(hl, f.k, f.rho), d.dk, q, p, cl, f),
      0.0, {}};
  case_gradient(q, p, cl, a, s_aw, h, f, d.dh, d.dk, d.dr, out.dq, out.d);
  return out;
}

// The partials of R at x from those of both cases and of pr (dpr, dx):
// the point, dpa/dq, dR/dtheta and dpa/dtheta.
template <class V = double>
struct PointPartials {
  V residual, pa, slope, dpa_dq;
  V dr[n_q], dpa[n_q];
};

template <class V>
[[gnu::always_inline]] inline PointPartials<V> point_partials(V x, V dx, const CasePartials<V>& c,
                                                              const CasePartials<V>& f,
                                                              const V* dpr) noexcept {
  PointPartials<V> out;
  const V pa = c.value + f.value;
  const V post = f.value / pa;
  const V post_q = ((1.0 - post) * f.dq - post * c.dq) / pa;
  out.residual = x - post;
  out.pa = pa;
  out.slope = 1.0 - post_q * dx;
  out.dpa_dq = c.dq + f.dq;
  for (int i = 0; i < n_q; ++i) {
    const V post_i = ((1.0 - post) * f.d[i] - post * c.d[i]) / pa;
    out.dr[i] = -(post_i + post_q * dpr[i]);
    out.dpa[i] = c.d[i] + f.d[i];
  }
  return out;
}

// pr's partials in B's quantities (the others 0), from g_m = dpr/dm and
// g_v = 2 dpr/dv.
template <class P, class V>
[[gnu::always_inline]] inline void response_partials(V x, const P& p, V g_m, V g_v,
                                                     V* dpr) noexcept {
  dpr[q_mwb] = g_m * x;
  dpr[q_mvb] = g_m * (1.0 - x);
  dpr[q_mcb] = -g_m;
  dpr[q_svvb] = 0.5 * g_v * (1.0 - x) * (1.0 - x) * lanes::pick(p.svvb < 0.0, V{} - 1.0, V{} + 1.0);
  dpr[q_svwb] = g_v * x * (1.0 - x);
}

// pr(x) with d pr/dx and its partials (may be null) in B's quantities.
struct Response {
  double pr, dx;
};

// B's standardised mean z = m / sqrt(v) at x != 0, with m and v.
template <class V = double>
struct Standardised {
  V m, v, sv, z;
};

template <class P, class V>
[[gnu::always_inline]] inline Standardised<V> standardised(V x, const P& p) noexcept {
  const V m = weighted_mean(x, p.mwb, 1.0 - x, p.mvb, p.mcb);
  const V avv = lanes::each([](double z) { return std::fabs(z); }, p.svvb);
  const V v = x * x + (1.0 - x) * (1.0 - x) * avv + 2.0 * x * (1.0 - x) * p.svwb;
  const V sv = root(v);
  return Standardised<V>{m, v, sv, m / sv};
}

// dpr/dx where z is finite, and the factors g_m = dpr/dm and g_v =
// 2 dpr/dv (on lanes, the density of the lanes of `live` only).
template <class V = double>
struct ResponseSlope {
  V dx, g_m, g_v;
};

template <class P, class V>
[[gnu::always_inline]] inline ResponseSlope<V> response_slope(V x, const P& p,
                                                              const Standardised<V>& b,
                                                              unsigned live = 15u) noexcept {
  const V avv = lanes::each([](double z) { return std::fabs(z); }, p.svvb);
  const V phi =
      inv_sqrt_2pi * lanes::each([](double z) { return std::exp(z); }, -0.5 * b.z * b.z, live);
  const V g_m = phi / b.sv;
  const V g_v = -phi * b.z / b.v;  // 2 dpr/dv, as below: 2 v may overflow
  const V half_v_x = x - (1.0 - x) * avv + (1.0 - 2.0 * x) * p.svwb;
  return ResponseSlope<V>{g_m * (p.mwb - p.mvb) + g_v * half_v_x, g_m, g_v};
}

// pr = Phi(z) = Q(-z), relative-accurate in its lower tail (phid is
// accurate there in absolute terms only); the step at x = 0.
inline double refined_pr(double x, const Params& p) noexcept {
  if (x == 0.0) return response_probability(x, p);
  return normal_upper(-standardised(x, p).z);
}

Response response(double x, const Params& p, double* dpr) noexcept {
  if (x == 0.0) return Response{response_probability(x, p), 0.0};
  const double avv = std::fabs(p.svvb);
  const Standardised<> b = standardised(x, p);
  const double pr = normal_upper(-b.z);
  double g_m = 0.0, g_v = 0.0, dx;
  if (std::isfinite(b.z)) {
    const ResponseSlope<> s = response_slope(x, p, b);
    dx = s.dx;
    g_m = s.g_m;
    g_v = s.g_v;
  } else {
    if (std::isnan(b.z)) g_m = g_v = b.z;
    const double half_v_x = x - (1.0 - x) * avv + (1.0 - 2.0 * x) * p.svwb;
    dx = g_m * (p.mwb - p.mvb) + g_v * half_v_x;
  }
  if (dpr != nullptr) response_partials(x, p, g_m, g_v, dpr);
  return Response{pr, dx};
}

}  // namespace

RefinedResidual::RefinedResidual(const Params& p) noexcept
    : p_(p),
      a_(p.swwa + 1.0 - 2.0 * p.sawa),
      s_aw_(std::sqrt(a_)),
      h_c_(prepare_rational_limit((p.mwa - p.maa) / s_aw_)),
      h_f_(prepare_rational_limit(-h_c_.h)),
      pa0_(step_pa(p)),
      prior_(pf_prior(p)) {}

double RefinedResidual::on_the_means(double x) const noexcept {
  const double numerator = pa0_ == 0.0 ? 0.0 : prior_ * pa0_;
  return x - numerator / pa0_;
}

RefinedPoint RefinedResidual::without_slope(double x) const noexcept {
  const double pr = refined_pr(x, p_);
  const double nan = std::nan("");
  if (!(pr == 0.0) || response_underflows(x, p_)) {
    const Forms<> c = forms(pr, p_, case_c, s_aw_);
    const Forms<> f = forms(pr, p_, case_f, s_aw_);
    const double pc = case_value(pr, p_, case_c, h_c_, c);
    const double pfn = case_value(pr, p_, case_f, h_f_, f);
    const double pa = pc + pfn;
    return RefinedPoint{x - pfn / pa, pr, pa, nan, pc, pfn};
  }
  return RefinedPoint{on_the_means(x), pr, pa0_, nan, nan, nan};
}

TailLogs RefinedResidual::logs(double x, const RefinedPoint* known) const noexcept {
  // The joint probabilities at weight pr, their limit where pr underflows;
  // A acts on the means only where the model's pr is 0 (the step at x = 0,
  // or no variance with z = -inf: not response_underflows).  A probability between log_direct_below
  // and 0.99 gives its logarithms from its double (log1p(-p) then loses at
  // most 100 eps of 1 - p); beyond, from the tail forms.
  const double nan = std::nan("");
  if (x != x) return TailLogs{nan, nan, nan, nan};  // no x* (undefined): no probabilities
  auto direct = [](double p) { return p >= log_direct_below && p <= 0.99; };
  TailLogs out{};
  const bool reuse = known != nullptr && known->pr == known->pr;
  double pr = x == 0.0 ? response_probability(x, p_) : reuse ? known->pr : refined_pr(x, p_);
  bool zero = pr == 0.0;
  if (x == 0.0 || direct(pr)) {
    out.log_pr = std::log(pr);
    out.log1m_pr = std::log1p(-pr);
  } else {
    const double z = standardised(x, p_).z;
    out.log_pr = log_normal_upper(-z);
    out.log1m_pr = log_normal_upper(z);
    zero = z == -HUGE_VAL && !response_underflows(x, p_);
  }
  if (zero) {
    out.log_pa = std::log(pa0_);
    out.log1m_pa = std::log1p(-pa0_);
    return out;
  }
  if (reuse && known->pc >= log_direct_below && known->pfn >= log_direct_below &&
      known->pa <= 0.99) {
    out.log_pa = std::log(known->pa);
    out.log1m_pa = std::log1p(-known->pa);
    return out;
  }
  const Forms<> c = forms(pr, p_, case_c, s_aw_);
  const Forms<> f = forms(pr, p_, case_f, s_aw_);
  // A joint probability the point already holds is taken as it is where its
  // logarithm is that of the double (log_bivariate_rational would give the same).
  auto log_joint = [](double v, const RationalLimit& h, const Forms<>& g) {
    return v >= log_direct_below ? std::log(v) : log_bivariate_rational(h.h, g.k, g.rho);
  };
  out.log_pa = log_sum(log_joint(reuse ? known->pc : 0.0, h_c_, c),
                       log_joint(reuse ? known->pfn : 0.0, h_f_, f));
  // 1 - pa by subtraction where it is at least 1e-2; below, from the
  // orthants where A does not act, P(X > h, Y <= k) = L(h, -k, -rho).
  const double pa = std::exp(out.log_pa);
  out.log1m_pa = pa <= 0.99 ? std::log1p(-pa)
                            : log_sum(log_bivariate_rational(h_c_.h, -c.k, -c.rho),
                                      log_bivariate_rational(h_f_.h, -f.k, -f.rho));
  return out;
}

Residual RefinedResidual::value(double x) const noexcept {
  const RefinedPoint v = without_slope(x);
  return Residual{v.residual, v.pr, v.pa};
}

RefinedPoint RefinedResidual::operator()(double x) const noexcept {
  const Response q = response(x, p_, nullptr);
  if (!(q.pr == 0.0) || response_underflows(x, p_)) {
    const CaseSlope c = case_slope(q.pr, p_, case_c, s_aw_, h_c_);
    const CaseSlope f = case_slope(q.pr, p_, case_f, s_aw_, h_f_);
    const double pa = c.value + f.value;
    const double post = f.value / pa;
    const double post_q = ((1.0 - post) * f.dq - post * c.dq) / pa;
    return RefinedPoint{x - post, q.pr, pa, 1.0 - post_q * q.dx, c.value, f.value};
  }
  const double residual = on_the_means(x);
  const double nan = std::nan("");
  return RefinedPoint{residual, q.pr, pa0_, residual == residual ? 1.0 : residual, nan, nan};
}

ResidualPartials RefinedResidual::partials(double x, const RefinedPoint* known) const noexcept {
  ResidualPartials out{};
  const Response q = response(x, p_, out.dpr);
  out.dpr_dx = q.dx;
  if (!(q.pr == 0.0) || response_underflows(x, p_)) {
    const bool reuse = known != nullptr && known->pr == q.pr;
    const CasePartials<> c =
        case_partials(q.pr, p_, case_c, a_, s_aw_, h_c_, reuse ? known->pc : std::nan(""));
    const CasePartials<> f =
        case_partials(q.pr, p_, case_f, a_, s_aw_, h_f_, reuse ? known->pfn : std::nan(""));
    const PointPartials<> d = point_partials(x, q.dx, c, f, out.dpr);
    out.at = RefinedPoint{d.residual, q.pr, d.pa, d.slope, c.value, f.value};
    out.dpa_dq = d.dpa_dq;
    for (int i = 0; i < n_q; ++i) {
      out.dr[i] = d.dr[i];
      out.dpa[i] = d.dpa[i];
    }
    return out;
  }
  const double residual = on_the_means(x);
  out.at = RefinedPoint{residual, q.pr, pa0_, residual == residual ? 1.0 : residual,
                        std::nan(""), std::nan("")};
  if (residual == residual) {
    // dprior = phi(z) (d(mwa - maa) / sqrt(A) - z dA / (2 A)).
    const double z = h_c_.h;
    const double phi = inv_sqrt_2pi * std::exp(-0.5 * z * z);
    const double g_a = -phi * z / (2.0 * a_);
    out.dr[q_mwa] = -phi / s_aw_;
    out.dr[q_maa] = phi / s_aw_;
    out.dr[q_swwa] = -g_a;
    out.dr[q_sawa] = 2.0 * g_a;
  } else {
    for (double& d : out.dr) d = residual;
  }
  return out;
}

void RefinedLanes::put(int lane, const RefinedResidual& r) noexcept {
  const Params& p = r.p_;
  s_.msa[lane] = p.msa;
  s_.mva[lane] = p.mva;
  s_.maa[lane] = p.maa;
  s_.mwa[lane] = p.mwa;
  s_.svva[lane] = p.svva;
  s_.svaa[lane] = p.svaa;
  s_.svwa[lane] = p.svwa;
  s_.sawa[lane] = p.sawa;
  s_.swwa[lane] = p.swwa;
  s_.mcb[lane] = p.mcb;
  s_.mvb[lane] = p.mvb;
  s_.mwb[lane] = p.mwb;
  s_.svvb[lane] = p.svvb;
  s_.svwb[lane] = p.svwb;
  s_.a[lane] = r.a_;
  s_.s_aw[lane] = r.s_aw_;
  s_.h_c[lane] = r.h_c_.h;
  s_.upper_c[lane] = r.h_c_.upper;
  s_.h_f[lane] = r.h_f_.h;
  s_.upper_f[lane] = r.h_f_.upper;
  r_[lane] = &r;
}

namespace {

using lanes::f64x4;

// A lane mask as the bits 0..3 of an integer.
template <class Mask>
[[gnu::always_inline]] inline unsigned bits_of(Mask m) noexcept {
  return (m[0] ? 1u : 0u) | (m[1] ? 2u : 0u) | (m[2] ? 4u : 0u) | (m[3] ? 8u : 0u);
}

[[gnu::always_inline]] inline f64x4 magnitude(f64x4 v) noexcept {
  return lanes::each([](double z) { return std::fabs(z); }, v);
}

// Lanes where z is a finite number (NaN and infinities fail).
[[gnu::always_inline]] inline unsigned finite_lanes(f64x4 z) noexcept {
  return bits_of(magnitude(z) <= DBL_MAX);
}

// The case's probability L lane by lane, as bivariate_rational(h, k, rho)
// with the set's prepared limit.
[[gnu::always_inline]] inline f64x4 joint(f64x4 h, f64x4 upper, const Forms<f64x4>& f,
                                          unsigned active) noexcept {
  f64x4 out{};
  for (int i = 0; i < 4; ++i)
    if (active >> i & 1u)
      out[i] = bivariate_rational(RationalLimit{h[i], upper[i]}, f.k[i], f.rho[i]);
  return out;
}

// Lanes on the common path of a case: finite forms, no exact-k
// correction, and for the slope |rho| < 1 (upper_partials' inner formulas).
[[gnu::always_inline]] inline unsigned regular_case(const Forms<f64x4>& f) noexcept {
  const f64x4 a = magnitude(f.k);
  return finite_lanes(f.m) & finite_lanes(f.k) & ~bits_of((a > k_exact_from) & (a < 1e100)) &
         bits_of(magnitude(f.rho) < 1.0);
}

// The points of RefinedLanes::points, r the lanes' residuals.
[[gnu::always_inline]] inline void points_on(const RefinedLanes::Sets& p,
                                             const RefinedResidual* const r[4], const double x[4],
                                             unsigned active, unsigned slope,
                                             RefinedPoint out[4]) noexcept {
  const f64x4 xs = lanes::load(x);
  const Standardised<f64x4> b = standardised(xs, p);
  // At x = 0 pr is the step in the means (the start of every search; its
  // slope is never asked).
  const unsigned zero = bits_of(xs == 0.0);
  unsigned regular = active & ~(zero & slope) & ((finite_lanes(b.m) & finite_lanes(b.z)) | zero) &
                     finite_lanes(p.h_c);
  f64x4 pr = lanes::each([](double z) { return normal_upper(z); }, -b.z, regular & ~zero);
  for (int i = 0; i < 4; ++i)
    if ((zero & regular) >> i & 1u) pr[i] = response_probability(0.0, r[i]->params());
  regular &= ~bits_of(pr == 0.0);
  const Forms<f64x4> c = forms(pr, p, case_c, p.s_aw);
  const Forms<f64x4> f = forms(pr, p, case_f, p.s_aw);
  regular &= regular_case(c) & regular_case(f);
  const f64x4 pc = joint(p.h_c, p.upper_c, c, regular);
  const f64x4 pfn = joint(p.h_f, p.upper_f, f, regular);
  const f64x4 pa = pc + pfn;
  const f64x4 post = pfn / pa;
  f64x4 dx{};
  if (const unsigned live = slope & regular; live != 0) {
    const ResponseSlope<f64x4> q = response_slope(xs, p, b, live);
    f64x4 dh, dk_c, dr_c, dk_f, dr_f;
    detail::upper_partials_inside<false>(p.h_c, c.k, c.rho, dh, dk_c, dr_c, live);
    detail::upper_partials_inside<false>(p.h_f, f.k, f.rho, dh, dk_f, dr_f, live);
    const f64x4 dq_c = form_gradient(pr, p, case_c, p.s_aw, c, dk_c, dr_c).dq;
    const f64x4 dq_f = form_gradient(pr, p, case_f, p.s_aw, f, dk_f, dr_f).dq;
    const f64x4 post_q = ((1.0 - post) * dq_f - post * dq_c) / pa;
    dx = 1.0 - post_q * q.dx;
  }
  const f64x4 residual = xs - post;
  const double nan = std::nan("");
  for (int i = 0; i < 4; ++i) {
    if (!(active >> i & 1u)) continue;
    const bool s = (slope >> i & 1u) != 0;
    if (regular >> i & 1u)
      out[i] = RefinedPoint{residual[i], pr[i], pa[i], s ? dx[i] : nan, pc[i], pfn[i]};
    else
      out[i] = s ? (*r[i])(x[i]) : r[i]->without_slope(x[i]);
  }
}

// The same code for AVX2 and for the base of the architecture, chosen at
// run time as in bivariate_rational.cpp: lane by lane the same IEEE
// operations (no FMA), the same doubles.  Not on Windows, where MinGW's GCC
// does not align the 32-byte stack slots of AVX spills.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define KZRV_LANES_AVX2 1
#endif
#ifdef KZRV_LANES_AVX2
[[gnu::target("avx2")]] void points_avx2(const RefinedLanes::Sets& p,
                                         const RefinedResidual* const r[4], const double x[4],
                                         unsigned active, unsigned slope,
                                         RefinedPoint out[4]) noexcept {
  points_on(p, r, x, active, slope, out);
}
#endif

void points_portable(const RefinedLanes::Sets& p, const RefinedResidual* const r[4],
                 const double x[4], unsigned active, unsigned slope,
                 RefinedPoint out[4]) noexcept {
  points_on(p, r, x, active, slope, out);
}

}  // namespace

void RefinedLanes::points(const double x[4], unsigned active, unsigned slope,
                          RefinedPoint out[4]) const noexcept {
#ifdef KZRV_LANES_AVX2
  if (__builtin_cpu_supports("avx2")) return points_avx2(s_, r_, x, active, slope, out);
#endif
  points_portable(s_, r_, x, active, slope, out);
}

namespace {

// The partials of RefinedLanes::partials.
[[gnu::always_inline]] inline void partials_on(const RefinedLanes::Sets& p,
                                               const RefinedResidual* const r[4],
                                               const double x[4],
                                               const RefinedPoint* const known[4],
                                               unsigned active, ResidualPartials out[4]) noexcept {
  const f64x4 xs = lanes::load(x);
  const Standardised<f64x4> b = standardised(xs, p);
  unsigned regular = active & ~bits_of(xs == 0.0) & finite_lanes(b.m) & finite_lanes(b.z) &
                     finite_lanes(p.h_c);
  const f64x4 pr = lanes::each([](double z) { return normal_upper(z); }, -b.z, regular);
  regular &= ~bits_of(pr == 0.0);
  const Forms<f64x4> fc = forms(pr, p, case_c, p.s_aw);
  const Forms<f64x4> ff = forms(pr, p, case_f, p.s_aw);
  regular &= regular_case(fc) & regular_case(ff);
  // The joint probabilities of the known points at the same pr, else
  // computed.
  unsigned reuse = 0;
  for (int i = 0; i < 4; ++i)
    if (known[i] != nullptr && known[i]->pr == pr[i]) reuse |= 1u << i;
  CasePartials<f64x4> c{}, f{};
  c.value = joint(p.h_c, p.upper_c, fc, regular & ~reuse);
  f.value = joint(p.h_f, p.upper_f, ff, regular & ~reuse);
  for (int i = 0; i < 4; ++i)
    if (reuse >> i & 1u) {
      c.value[i] = known[i]->pc;
      f.value[i] = known[i]->pfn;
    }
  // As case_partials: a known value that is NaN is computed.
  unsigned nan_known = 0;
  for (int i = 0; i < 4; ++i)
    if ((reuse >> i & 1u) && (c.value[i] != c.value[i] || f.value[i] != f.value[i]))
      nan_known |= 1u << i;
  regular &= ~nan_known;
  const ResponseSlope<f64x4> q = response_slope(xs, p, b, regular);
  f64x4 dh, dk, dr;
  detail::upper_partials_inside<true>(p.h_c, fc.k, fc.rho, dh, dk, dr, regular);
  case_gradient(pr, p, case_c, p.a, p.s_aw, p.h_c, fc, dh, dk, dr, c.dq, c.d);
  detail::upper_partials_inside<true>(p.h_f, ff.k, ff.rho, dh, dk, dr, regular);
  case_gradient(pr, p, case_f, p.a, p.s_aw, p.h_f, ff, dh, dk, dr, f.dq, f.d);
  f64x4 dpr[n_q] = {};
  response_partials(xs, p, q.g_m, q.g_v, dpr);
  const PointPartials<f64x4> d = point_partials(xs, q.dx, c, f, dpr);
  for (int i = 0; i < 4; ++i) {
    if (!(active >> i & 1u)) continue;
    if (!(regular >> i & 1u)) {
      out[i] = r[i]->partials(x[i], known[i]);
      continue;
    }
    ResidualPartials& o = out[i];
    o.at = RefinedPoint{d.residual[i], pr[i], d.pa[i], d.slope[i], c.value[i], f.value[i]};
    o.dpr_dx = q.dx[i];
    o.dpa_dq = d.dpa_dq[i];
    for (int j = 0; j < n_q; ++j) {
      o.dr[j] = d.dr[j][i];
      o.dpr[j] = dpr[j][i];
      o.dpa[j] = d.dpa[j][i];
    }
  }
}

#ifdef KZRV_LANES_AVX2
[[gnu::target("avx2")]] void partials_avx2(const RefinedLanes::Sets& p,
                                           const RefinedResidual* const r[4], const double x[4],
                                           const RefinedPoint* const known[4], unsigned active,
                                           ResidualPartials out[4]) noexcept {
  partials_on(p, r, x, known, active, out);
}
#endif

void partials_portable(const RefinedLanes::Sets& p, const RefinedResidual* const r[4],
                       const double x[4], const RefinedPoint* const known[4], unsigned active,
                       ResidualPartials out[4]) noexcept {
  partials_on(p, r, x, known, active, out);
}

}  // namespace

void RefinedLanes::partials(const double x[4], const RefinedPoint* const known[4],
                            unsigned active, ResidualPartials out[4]) const noexcept {
#ifdef KZRV_LANES_AVX2
  if (__builtin_cpu_supports("avx2")) return partials_avx2(s_, r_, x, known, active, out);
#endif
  partials_portable(s_, r_, x, known, active, out);
}

void RefinedLanes::partials_base(const double x[4], const RefinedPoint* const known[4],
                                 unsigned active, ResidualPartials out[4]) const noexcept {
  partials_portable(s_, r_, x, known, active, out);
}

void RefinedLanes::points_base(const double x[4], unsigned active, unsigned slope,
                               RefinedPoint out[4]) const noexcept {
  points_portable(s_, r_, x, active, slope, out);
}

}  // namespace kzrv
