// Enclosures in float64 interval arithmetic of the equilibrium residual
// r(x) = x - pfn(q) / (pc(q) + pfn(q)), q = pr(x), of one valid parameter
// set, at a belief and over an interval of beliefs, with r' there: each
// holds the exact real value of the model.  A value object: pure,
// allocation-free, reentrant.
//
// It encloses the smooth model (party A's v or w with variance); for a
// party A whose v and w are constant, or var(a - w) = 0, applies() is
// false.  An interval [lo, hi] with lo = 0 stands for (0, hi].
#pragma once

#include "model/parameters.hpp"
#include "normal/bivariate_enclosure.hpp"
#include "numeric/linear_over_root_quadratic.hpp"
#include "numeric/interval.hpp"

namespace kzrv {

// r at one belief, with what an enclosure around it reuses.
struct ResidualPoint {
  interval::Interval r, q, pc, pfn;
  bool known;  // false where the joint probabilities are not enclosed here
};

// r over an interval.
struct ResidualRange {
  bool no_root;  // proven: r has no root on the interval
  bool smooth;   // dr holds every difference quotient of r on the interval
  interval::Interval r, dr;
};

class ResidualBounds {
 public:
  explicit ResidualBounds(const Params& p) noexcept;

  bool applies() const noexcept { return applies_; }
  // r at the double x (0: the limit from above).
  ResidualPoint at(double x) const noexcept;
  // r over [lo, hi], given its value at mid (lo <= mid <= hi).
  ResidualRange over(double lo, double hi, double mid, const ResidualPoint& at_mid) const noexcept;

 private:
  struct Form {
    interval::Interval A, B, C, D, E, M, h;
    interval::Margin of_h;  // Q(h), phi(h)
    // k = -mu / s and rho s_aw = n / s as linear over root quadratic in q
    interval::LinearOverRootQuadratic k, rho;
  };
  struct Weights {
    interval::Interval k, rho, dk, drho;
  };

  void argument(interval::Interval x, interval::Interval& z, interval::Interval& dz) const noexcept;
  interval::Interval response_at(double x) const noexcept;
  void response_over(double lo, double hi, interval::Interval& q, interval::Interval& dq,
                     bool& dq_known) const noexcept;
  Weights weigh(const Form& f, interval::Interval q) const noexcept;
  Weights weigh_over(const Form& f, interval::Interval q) const noexcept;
  interval::Interval joint(const Form& f, interval::Interval q) const noexcept;
  void joint_over(const Form& f, interval::Interval q, interval::Interval qm, interval::Interval Lm,
                  interval::Interval& L, interval::Interval& dL) const noexcept;

  bool applies_;
  bool flat_v_;
  int c_sign_;
  double mva_, msa_;
  interval::Interval dm_, c_, svvb_, svwb_, s_aw_;
  Form c_form_, f_form_;
  interval::LinearOverRootQuadratic z_;  // z = m / sqrt v in x
};

}  // namespace kzrv
