// Party A's joint action probabilities, each one bivariate upper
// probability L(h, k, r) of two standardised differences.
//
// With D = a_A - w_A (sd s_aw, Var a_A = 1) and V = (1 - q) v_A + q a_A
// (sd s_c), case c and acting is {D > 0, V > s_A}:
//   s_aw^2 = swwa + 1 - 2 sawa
//   s_c^2  = (1 - q)^2 svva + q^2 + 2 q (1 - q) svaa
//   r_c    = Cov(D, V) / (s_aw s_c) = (q (1 - sawa) + (1 - q)(svaa - svwa)) / (s_aw s_c)
//   pc     = L((mwa - maa) / s_aw, -((1 - q) mva + q maa - msa) / s_c, r_c).
// Case f is the mirror image, a_A and w_A exchanged (the variance 1 of a_A
// with swwa):
//   s_f^2  = (1 - q)^2 svva + q^2 swwa + 2 q (1 - q) svwa
//   r_f    = (q (swwa - sawa) + (1 - q)(svwa - svaa)) / (s_aw s_f)
//   pfn    = L((maa - mwa) / s_aw, -((1 - q) mva + q mwa - msa) / s_f, r_f).
// The means of k are formed as model/weighted_mean.hpp's legacy_mean
// forms them.  Square roots are the power 0.5, as everywhere in the model.  Nothing is
// checked: a negative radicand or a zero deviation reaches the bivariate
// routine as NaN or infinity and gives what that routine gives for it.
// The accuracy is that of the five-point bivariate method (about 1e-7).
#include "model/joint_action.hpp"

#include <cmath>

#include "model/weighted_mean.hpp"
#include "normal/bvn.hpp"

namespace kzrv {
namespace {

double sd_a_minus_w(const Params& p) noexcept {
  return std::pow(p.swwa + 1.0 - 2.0 * p.sawa, 0.5);
}

// The weight-dependent limit k and correlation r of each case.
struct Weighted {
  double k, r;
};

inline Weighted weigh_c(double q, const Params& p, double s_aw) noexcept {
  const double s_c =
      std::pow((1.0 - q) * (1.0 - q) * p.svva + q * q + 2.0 * q * (1.0 - q) * p.svaa, 0.5);
  const double r_c = (q * (1.0 - p.sawa) + (1.0 - q) * (p.svaa - p.svwa)) / (s_aw * s_c);
  const double k_c = -legacy_mean(1.0 - q, p.mva, q, p.maa, p.msa, s_c) / s_c;
  return Weighted{k_c, r_c};
}

inline Weighted weigh_f(double q, const Params& p, double s_aw) noexcept {
  const double s_f = std::pow(
      (1.0 - q) * (1.0 - q) * p.svva + q * q * p.swwa + 2.0 * q * (1.0 - q) * p.svwa, 0.5);
  const double r_f = (q * (p.swwa - p.sawa) + (1.0 - q) * (p.svwa - p.svaa)) / (s_aw * s_f);
  const double k_f = -legacy_mean(1.0 - q, p.mva, q, p.mwa, p.msa, s_f) / s_f;
  return Weighted{k_f, r_f};
}

}  // namespace

double pc(double q, const Params& p) noexcept {
  const double s_aw = sd_a_minus_w(p);
  const Weighted c = weigh_c(q, p, s_aw);
  const double h_c = (p.mwa - p.maa) / s_aw;
  return bvn(h_c, c.k, c.r);
}

double pfn(double q, const Params& p) noexcept {
  const double s_aw = sd_a_minus_w(p);
  const Weighted f = weigh_f(q, p, s_aw);
  const double h_f = (p.maa - p.mwa) / s_aw;
  return bvn(h_f, f.k, f.r);
}

JointActionSet prepare_joint_action(const Params& p) noexcept {
  const double s_aw = sd_a_minus_w(p);
  return JointActionSet{p, s_aw, prepare_bvn_limit((p.mwa - p.maa) / s_aw),
                        prepare_bvn_limit((p.maa - p.mwa) / s_aw)};
}

double pc(double q, const JointActionSet& s) noexcept {
  const Weighted c = weigh_c(q, s.p, s.s_aw);
  return bvn(s.h_c, c.k, c.r);
}

double pfn(double q, const JointActionSet& s) noexcept {
  const Weighted f = weigh_f(q, s.p, s.s_aw);
  return bvn(s.h_f, f.k, f.r);
}

}  // namespace kzrv
