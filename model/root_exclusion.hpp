// The one step that lets lowest and highest vouch for their answer: that
// no equilibrium lies on a stretch [a, b] of beliefs.
//
// Proven means r has no zero on [a, b] for the model's residual (a bound
// that covers every belief of the stretch and the arithmetic's rounding);
// evidence means that r has strictly the same sign at both ends, so that a
// zero inside would be one of an even number of crossings closer together
// than the stretch (a pair of roots inside one interval of the grid, which
// no scan resolves); undecided means that not even that is known (an end
// where r is not a number).  The float scan has only evidence; a bound on r
// over the stretch in interval arithmetic is what turns evidence into
// proof, and it takes its place here.
#pragma once

#include "model/parameters.hpp"

namespace kzrv {

enum class Exclusion { proven, evidence, undecided };

// What is known of the zeros of r on [a, b] of the set p, from r's values
// r_a and r_b at the ends (as either method gave them).
Exclusion exclude_roots(const Params& p, double a, double b, double r_a, double r_b) noexcept;

}  // namespace kzrv
