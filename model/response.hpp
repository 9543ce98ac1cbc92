#pragma once

#include "model/parameters.hpp"

namespace kzrv {

// Party B's response probability at belief x:
// P(x w_B + (1 - x) v_B > c_B), with the fixed step rule at x = 0.
double response_probability(double x, const Params& p) noexcept;

}  // namespace kzrv
