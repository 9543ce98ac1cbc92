#pragma once

#include "model/parameters.hpp"

namespace kzrv {

// Party B's response probability at belief x:
// P(x w_B + (1 - x) v_B > c_B), with the fixed step rule at x = 0.
double response_probability(double x, const Params& p) noexcept;

// True where response_probability(x, p) is 0 by underflow alone: x is not
// 0 and B's weighted value has a variance, so its normal argument is finite
// and the model's pr(x) is positive (if below the smallest double).  The
// joint probabilities there are their limits at weight 0.
bool response_underflows(double x, const Params& p) noexcept;

}  // namespace kzrv
