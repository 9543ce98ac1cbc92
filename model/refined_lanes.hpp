// Refined solves of many sets, four at a time in step.
//
// A batch of bracket solves (solve_refined) spends its time in the
// residual: about five evaluations a set, each two bivariate
// probabilities, two upper partials and the response, with their library
// calls and the model's arithmetic around them.  Four searches are run in
// step, each its own NewtonBracket, and their residuals evaluated
// together, the model's arithmetic on four lanes (normal/exp_lanes.hpp).
// A search that ends leaves its lane idle until the four have ended, and
// four sets start together: searches in the same phase (the ends without
// their slopes, then the iteration with them) share their passes.
// Measured against the same sets solved one by one, the batch costs about
// 0.9x, and 0.94x when an ended search hands its lane to the next set at
// once.  The arithmetic of a lane is the one-set code's (the same
// templates, instantiated for one double and for four lanes), so a set's
// answer is bit for bit the one solve_refined gives it, whatever its
// neighbours, and a lane off the common path (refined_residual.cpp) is
// evaluated by the one-set code.
#pragma once

#include <cstdint>
#include <optional>

#include "model/parameters.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/refined_residual.hpp"
#include "normal/exp_lanes.hpp"

namespace kzrv {

// Four prepared sets side by side, one a lane (normal/exp_lanes.hpp), for
// searches run in step: their points at four beliefs at once, each bit for
// bit the point its set's RefinedResidual gives (operator() or
// without_slope), since a lane makes the same operations on its own set.
// A lane off the common path (x = 0, pr = 0, a limit beyond 4 taken back
// to its exact value, a form that overflows, |rho| >= 1) is given by its
// RefinedResidual instead.
class RefinedLanes {
 public:
  // The set of lane i (0..3); r must outlive its use here.
  void put(int lane, const RefinedResidual& r) noexcept;
  // out[i] for the lanes i whose bit is set in `active`: at x[i], with
  // its slope where bit i of `slope` is set, else as without_slope.
  void points(const double x[4], unsigned active, unsigned slope,
              RefinedPoint out[4]) const noexcept;
  // out[i] for the lanes i of `active`: the partials at x[i] as
  // RefinedResidual::partials(x[i], known[i]) gives them (known[i] may be
  // null).
  void partials(const double x[4], const RefinedPoint* const known[4], unsigned active,
                ResidualPartials out[4]) const noexcept;
  // points and partials by the code for the base of the architecture,
  // never the AVX2 code that they run where the processor has it: the two
  // must agree bit for bit.
  void points_base(const double x[4], unsigned active, unsigned slope,
                   RefinedPoint out[4]) const noexcept;
  void partials_base(const double x[4], const RefinedPoint* const known[4], unsigned active,
                     ResidualPartials out[4]) const noexcept;

  // The quantities of the four sets and what their RefinedResidual
  // prepared, lane by lane; named as in Params.
  struct Sets {
    lanes::f64x4 msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa;
    lanes::f64x4 mcb, mvb, mwb, svvb, svwb;
    lanes::f64x4 a, s_aw, h_c, upper_c, h_f, upper_f;
  };

 private:
  Sets s_{};
  const RefinedResidual* r_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The sets that next(j, tag, p) hands out (true, with the set's index j, a
// tag of the caller's and its quantities p; false when none is left), each
// solved as solve_refined(RefinedResidual(p), tol) solves it, four in
// step; done(j, tag, residual, report) receives each as its search ends,
// in any order.  A single set costs more so than alone (its lane's
// arithmetic is that of four).
template <class Next, class Done>
void solve_refined_lanes(double tol, Next&& next, Done&& done) noexcept {
  // A lane's set, first at its start (the point at 0 asked), then in its
  // search.
  struct Lane {
    std::optional<RefinedResidual> residual;
    std::optional<RefinedSearch> search;
    std::int64_t j = -1;
    std::int32_t tag = 0;
  };
  Lane lane[4];
  RefinedLanes lanes;
  unsigned busy = 0;
  // Lane i takes the next set, if any.
  auto fill = [&](int i) {
    Lane& l = lane[i];
    Params p;
    if (!next(l.j, l.tag, p)) {
      busy &= ~(1u << i);
      return;
    }
    l.residual.emplace(p);
    l.search.reset();
    lanes.put(i, *l.residual);
    busy |= 1u << i;
  };
  for (int i = 0; i < 4; ++i) fill(i);
  double x[4] = {0.5, 0.5, 0.5, 0.5};
  RefinedPoint at[4];
  while (busy != 0) {
    unsigned slope = 0;
    for (int i = 0; i < 4; ++i) {
      if (!(busy >> i & 1u)) continue;
      bool s = false;
      if (lane[i].search)
        lane[i].search->newton.wants(x[i], s);
      else
        x[i] = 0.0;
      if (s) slope |= 1u << i;
    }
    lanes.points(x, busy, slope, at);
    for (int i = 0; i < 4; ++i) {
      if (!(busy >> i & 1u)) continue;
      Lane& l = lane[i];
      if (l.search)
        l.search->newton.give(at[i]);
      else
        l.search.emplace(refined_search(*l.residual, tol, &at[i]));
      if (l.search->newton.done()) {
        done(l.j, l.tag, *l.residual, refined_report(*l.residual, *l.search, tol));
        busy &= ~(1u << i);
      }
    }
    if (busy == 0)
      for (int i = 0; i < 4; ++i) fill(i);
  }
}

}  // namespace kzrv
