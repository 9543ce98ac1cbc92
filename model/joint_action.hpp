#pragma once

#include "model/parameters.hpp"

namespace kzrv {

// Joint probability of case c and party A acting at weight q:
// P(a_A > w_A and (1 - q) v_A + q a_A > s_A).
double pc(double q, const Params& p) noexcept;

// Joint probability of case f and party A acting at weight q:
// P(w_A > a_A and (1 - q) v_A + q w_A > s_A).
double pfn(double q, const Params& p) noexcept;

}  // namespace kzrv
