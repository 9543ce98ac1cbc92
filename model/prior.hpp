#pragma once

#include "model/parameters.hpp"

namespace kzrv {

// Prior of party A's case f: P(w_A > a_A).
double pf_prior(const Params& p) noexcept;

}  // namespace kzrv
