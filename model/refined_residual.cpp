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
// pr(x) = Phi(z), z = m / sqrt(v), m = x mwb + (1 - x) mvb - mcb,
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
// Square roots are sqrt here (the model's power 0.5 gives the same value
// up to an ulp for the variances of valid sets).  The means M and m are
// formed by differences (model/weighted_mean.hpp), so that k and z are
// accurate relative to their own size whatever the scale of the means.
#include "model/refined_residual.hpp"

#include <cmath>

#include "model/prepared_residual.hpp"
#include "model/weighted_mean.hpp"
#include "normal/bivariate_rational.hpp"
#include "normal/phid.hpp"
#include "normal/upper_partials.hpp"

namespace kzrv {
namespace {

constexpr double inv_sqrt_2pi = 0.3989422804014327;
constexpr int n_q = quantity_count;

// Where a form has no variance its limit is infinite and L does not depend
// on it locally: a zero partial of L then stands for an exact zero, and
// 0 * inf or 0 / 0 in the chain rule must give 0.
inline double times(double d, double u) noexcept { return d == 0.0 ? 0.0 : d * u; }
inline double ratio(double d, double u) noexcept { return d == 0.0 ? 0.0 : d / u; }

// One case's quantities: which of them play u and o.
struct CaseLayout {
  int var_u;   // -1 for the fixed variance 1 of a_A
  int cov_vu, cov_vo, mean_u, mean_o;
};
constexpr CaseLayout case_c{-1, q_svaa, q_svwa, q_maa, q_mwa};
constexpr CaseLayout case_f{q_swwa, q_svwa, q_svaa, q_mwa, q_maa};

inline double at(const Params& p, int q) noexcept {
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
    default: return 1.0;  // var_u of case c
  }
}

// The standardised forms of one case at weight q.
struct Forms {
  double v, sv, m, k, c, rho;
};

inline Forms forms(double q, const Params& p, const CaseLayout& cl, double s_aw) noexcept {
  const double var_u = at(p, cl.var_u), cov_vu = at(p, cl.cov_vu);
  const double cov_vo = at(p, cl.cov_vo), mean_u = at(p, cl.mean_u);
  const double v = (1.0 - q) * (1.0 - q) * p.svva + q * q * var_u + 2.0 * q * (1.0 - q) * cov_vu;
  const double sv = std::sqrt(v);
  const double m = mean_by_differences(1.0 - q, p.mva, q, mean_u, p.msa);
  const double c = q * (var_u - p.sawa) + (1.0 - q) * (cov_vu - cov_vo);
  return Forms{v, sv, m, -m / sv, c, c / (s_aw * sv)};
}

// L and its derivative in q.
struct CaseSlope {
  double value, dq;
};

// The gradient of L in the case's variance v, mean m and covariance c at
// fixed h (k = -m / sqrt(v), rho = c / (s_aw sqrt(v))), and dL/dq through
// dv/dq, dm/dq and dc/dq.
struct FormGradient {
  double g_v, g_m, g_c, dq;
};

inline FormGradient form_gradient(double q, const Params& p, const CaseLayout& cl, double s_aw,
                                  const Forms& f, const UpperPartials& d) noexcept {
  const double var_u = at(p, cl.var_u), cov_vu = at(p, cl.cov_vu);
  const double cov_vo = at(p, cl.cov_vo), mean_u = at(p, cl.mean_u);
  // Twice the gradient times half the derivatives of v, m and c in q: the
  // same products (the factors 2 are exact), without 2 v, 2 svva or the
  // differences of the quantities overflowing near DBL_MAX.
  const double g_v2 = ratio(-(times(d.dk, f.k) + times(d.dr, f.rho)), f.v);
  const double g_m = ratio(-d.dk, f.sv);
  const double g_c = ratio(d.dr, s_aw * f.sv);
  const double half_v_q = -(1.0 - q) * p.svva + q * var_u + (1.0 - 2.0 * q) * cov_vu;
  const double half_m_q = 0.5 * mean_u - 0.5 * p.mva;
  const double half_c_q = (0.5 * var_u - 0.5 * p.sawa) - (0.5 * cov_vu - 0.5 * cov_vo);
  return FormGradient{0.5 * g_v2, g_m, g_c,
                      g_v2 * half_v_q + (2.0 * g_m) * half_m_q + (2.0 * g_c) * half_c_q};
}

inline CaseSlope case_slope(double q, const Params& p, const CaseLayout& cl, double s_aw,
                            const RationalLimit& h) noexcept {
  const Forms f = forms(q, p, cl, s_aw);
  const double value = bivariate_rational(h, f.k, f.rho);
  const UpperPartials d = upper_partials_kr(h.h, f.k, f.rho);
  return CaseSlope{value, form_gradient(q, p, cl, s_aw, f, d).dq};
}

// L (or `known`, when it is not NaN), its derivative in q and its partials
// in the quantities at fixed q.
struct CasePartials {
  double value, dq;
  double d[n_q];
};

CasePartials case_partials(double q, const Params& p, const CaseLayout& cl, double a,
                           double s_aw, const RationalLimit& hl, double known) noexcept {
  const double h = hl.h;
  const Forms f = forms(q, p, cl, s_aw);
  const UpperPartials d = upper_partials(h, f.k, f.rho);
  const double g_a = ratio(-(times(d.dh, h) + times(d.dr, f.rho)), 2.0 * a);
  const double g_n = ratio(d.dh, s_aw);
  const FormGradient fg = form_gradient(q, p, cl, s_aw, f, d);
  const double g_v = fg.g_v, g_m = fg.g_m, g_c = fg.g_c;

  CasePartials out{known == known ? known : bivariate_rational(hl, f.k, f.rho), fg.dq, {}};
  double* g = out.d;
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
  return out;
}

// pr(x) with d pr/dx and its partials (may be null) in B's quantities.
struct Response {
  double pr, dx;
};

Response response(double x, const Params& p, double* dpr) noexcept {
  if (x == 0.0) return Response{response_probability(x, p), 0.0};
  const double avv = std::fabs(p.svvb);
  const double m = mean_by_differences(x, p.mwb, 1.0 - x, p.mvb, p.mcb);
  const double v = x * x + (1.0 - x) * (1.0 - x) * avv + 2.0 * x * (1.0 - x) * p.svwb;
  const double sv = std::sqrt(v);
  const double z = m / sv;
  const double pr = phid(z);
  double g_m = 0.0, g_v = 0.0;
  if (std::isfinite(z)) {
    const double phi = inv_sqrt_2pi * std::exp(-0.5 * z * z);
    g_m = phi / sv;
    g_v = -phi * z / v;  // 2 dpr/dv, as below: 2 v may overflow
  } else if (std::isnan(z)) {
    g_m = g_v = z;
  }
  const double half_v_x = x - (1.0 - x) * avv + (1.0 - 2.0 * x) * p.svwb;
  if (dpr != nullptr) {
    dpr[q_mwb] = g_m * x;
    dpr[q_mvb] = g_m * (1.0 - x);
    dpr[q_mcb] = -g_m;
    dpr[q_svvb] = 0.5 * g_v * (1.0 - x) * (1.0 - x) * (p.svvb < 0.0 ? -1.0 : 1.0);
    dpr[q_svwb] = g_v * x * (1.0 - x);
  }
  return Response{pr, g_m * (p.mwb - p.mvb) + g_v * half_v_x};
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
  const double pr = response_probability(x, p_);
  const double nan = std::nan("");
  if (!(pr == 0.0) || response_underflows(x, p_)) {
    const Forms c = forms(pr, p_, case_c, s_aw_);
    const Forms f = forms(pr, p_, case_f, s_aw_);
    const double pc = bivariate_rational(h_c_, c.k, c.rho);
    const double pfn = bivariate_rational(h_f_, f.k, f.rho);
    const double pa = pc + pfn;
    return RefinedPoint{x - pfn / pa, pr, pa, nan, pc, pfn};
  }
  return RefinedPoint{on_the_means(x), pr, pa0_, nan, nan, nan};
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
    const CasePartials c =
        case_partials(q.pr, p_, case_c, a_, s_aw_, h_c_, reuse ? known->pc : std::nan(""));
    const CasePartials f =
        case_partials(q.pr, p_, case_f, a_, s_aw_, h_f_, reuse ? known->pfn : std::nan(""));
    const double pa = c.value + f.value;
    const double post = f.value / pa;
    const double post_q = ((1.0 - post) * f.dq - post * c.dq) / pa;
    out.at = RefinedPoint{x - post, q.pr, pa, 1.0 - post_q * q.dx, c.value, f.value};
    out.dpa_dq = c.dq + f.dq;
    for (int i = 0; i < n_q; ++i) {
      const double post_i = ((1.0 - post) * f.d[i] - post * c.d[i]) / pa;
      out.dr[i] = -(post_i + post_q * out.dpr[i]);
      out.dpa[i] = c.d[i] + f.d[i];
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

}  // namespace kzrv
