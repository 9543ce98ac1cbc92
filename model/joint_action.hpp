#pragma once

#include "model/parameters.hpp"
#include "normal/bvn.hpp"

namespace kzrv {

// Joint probability of case c and party A acting at weight q:
// P(a_A > w_A and (1 - q) v_A + q a_A > s_A).
double pc(double q, const Params& p) noexcept;

// Joint probability of case f and party A acting at weight q:
// P(w_A > a_A and (1 - q) v_A + q w_A > s_A).
double pfn(double q, const Params& p) noexcept;

// A set with the parts of both probabilities that do not depend on q: the
// deviation s_aw of a_A - w_A and the two first limits of the bivariate
// probabilities, prepared.  pc(q, prepare_joint_action(p)) is pc(q, p) bit
// for bit, and likewise pfn.
struct JointActionSet {
  Params p;
  double s_aw;
  BvnLimit h_c, h_f;
};

JointActionSet prepare_joint_action(const Params& p) noexcept;
double pc(double q, const JointActionSet& s) noexcept;
double pfn(double q, const JointActionSet& s) noexcept;

}  // namespace kzrv
