// The equilibrium residual with the refined joint probabilities, its slope
// in the belief and its partials in the 14 quantities of the set.
#pragma once

#include <cmath>

#include "model/equilibrium.hpp"
#include "model/parameters.hpp"
#include "normal/bivariate_rational.hpp"

namespace kzrv {

// The residual at a belief with dR/dx.
struct RefinedPoint {
  double residual;  // x - posterior, as in Residual
  double pr;
  double pa;
  double slope;     // dR/dx (1 on the branch pr = 0; NaN where R is NaN or not computed)
  double pc, pfn;   // the joint probabilities (NaN on the branch pr = 0)
};

// Everything the implicit-function derivatives need at one belief x.
// Quantity-indexed arrays follow enum Quantity.
struct ResidualPartials {
  RefinedPoint at;
  double dpr_dx;                 // d pr / dx
  double dpa_dq;                 // d pa / d pr at fixed quantities
  double dr[quantity_count];     // dR/dtheta at fixed x
  double dpr[quantity_count];    // d pr/dtheta at fixed x
  double dpa[quantity_count];    // d pa/dtheta at fixed pr
};

// The logarithms of B's and A's probabilities and of their complements at
// one belief, relative-accurate where the probabilities underflow.
struct TailLogs {
  double log_pr, log1m_pr;  // log pr, log(1 - pr)
  double log_pa, log1m_pa;  // log pa, log(1 - pa)
};

// A parameter set prepared for many beliefs: what does not depend on the
// belief is done once.  Not validated here.
class RefinedLanes;

class RefinedResidual {
 public:
  explicit RefinedResidual(const Params& p) noexcept;

  Residual value(double x) const noexcept;
  RefinedPoint operator()(double x) const noexcept;
  // The point without its slope (NaN: not computed).
  RefinedPoint without_slope(double x) const noexcept;
  // With `known`, the point at x as operator() or without_slope gave it,
  // its joint probabilities are taken instead of computed again.
  ResidualPartials partials(double x, const RefinedPoint* known = nullptr) const noexcept;
  // The logarithms at x: the joint probabilities of `known` (the point at
  // x, may be null) reused, or evaluated in log form; two more where
  // 1 - pa < 1e-2.
  TailLogs logs(double x, const RefinedPoint* known = nullptr) const noexcept;
  double prior() const noexcept { return prior_; }
  const Params& params() const noexcept { return p_; }

 private:
  // R on the branch pr = 0, where A acts on the means: x - (prior pa) / pa.
  double on_the_means(double x) const noexcept;

  friend class RefinedLanes;

  Params p_;
  double a_;     // var(a_A - w_A) = swwa + 1 - 2 sawa
  double s_aw_;  // its square root
  RationalLimit h_c_;  // (mwa - maa) / s_aw with P(X > h)
  RationalLimit h_f_;  // its negative, case f's first limit
  double pa0_;   // pa on the branch pr = 0
  double prior_;
};

// dr/dx of the model at x by the refined residual: the conditioning of a
// root x* of either method (x* moves by about e / |dr/dx| when r moves by
// e), NaN where r is NaN.
inline double model_slope(const Params& p, double x) noexcept {
  return RefinedResidual(p)(x).slope;
}

}  // namespace kzrv
