// Enclosures of the equilibrium residual r(x) = x - pfn(q) / (pc(q) + pfn(q)),
// q = pr(x), of one valid parameter set in exact real arithmetic, at a point
// and over an interval of beliefs, with r' over the interval.
//
// An interval [lo, hi] with lo = 0 stands for (0, hi]: the formula of pr
// holds for x > 0 only, and r(0) is the model's step rule (zero_at_origin).
#pragma once

#include <cstdint>
#include <memory>

#include "certified/ball.hpp"
#include "model/parameters.hpp"

namespace kzrv::certified {

// r at one exact belief, with what an enclosure around it reuses.
struct PointValue {
  Ball r;        // r(x); at x = 0 the limit from above
  Ball q;        // pr(x)
  Ball pc, pfn;  // the joint probabilities at q
};

// r over an interval.
struct Enclosure {
  bool no_root = false;   // proven: r has no root on the interval
  bool smooth = false;    // r is Lipschitz on the interval and dr holds its slopes
  bool may_jump = false;  // r may be discontinuous on the interval
  Ball dr;                // r' (every difference quotient) on the interval when smooth
};

class ResidualModel {
 public:
  virtual ~ResidualModel() = default;
  // r at the exact x (0: the limit from above), the joint probabilities
  // to about `goal` bits relative (goal <= prec - 8).
  virtual void point(PointValue& out, const arf_t x, slong goal, slong prec) const = 0;
  // r over [lo, hi], given the point value at mid (lo <= mid <= hi).
  virtual void enclose(Enclosure& out, const arf_t lo, const arf_t hi, const arf_t mid,
                       const PointValue& at_mid, slong prec) const = 0;
  // For an interval where may_jump: true when it is proven to hold exactly
  // one discontinuity of r and no root.
  virtual bool jump_without_root(const arf_t lo, const arf_t hi, slong prec) const = 0;
  // r(0) = 0 by the model's rule at belief 0.
  virtual bool zero_at_origin() const = 0;
  // The work spent so far: the bivariate integrands' evaluations, each
  // weighted by its precision in 64-bit words.
  std::int64_t work() const noexcept { return work_; }

 protected:
  mutable std::int64_t work_ = 0;
};

// The model of a valid set: the smooth general one, the closed form of a
// party A whose v and w are constant (svva = swwa = 0), or null when the
// set lies outside what is enclosed here (var(a - w) = 0).
std::unique_ptr<ResidualModel> make_residual_model(const Params& p);

}  // namespace kzrv::certified
