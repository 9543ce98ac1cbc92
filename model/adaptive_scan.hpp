// The equilibria of one set on the scan's grid, evaluating only the grid
// points that can matter.
//
// The grid is the scan's, x_i = i / n (model/scan.hpp), and a grid
// interval whose ends have strictly opposite signs, or a grid point where r
// is exactly 0, gives the same root as the full scan: the same bracket
// refined by the same bracketed Newton iteration.  What is skipped is the
// inside of a stretch [a, b] of grid intervals that cannot hold a sign
// change of r.  Write r(x) = x - P(x), P the posterior.  Where P is
// monotone on [a, b],
//   P increasing:  r(x) >= x - P(b) >= r(b) - (b - a),
//   P decreasing:  r(x) >= x - P(a) >= r(a),
// and symmetrically from above, so r keeps the sign of r(a) and r(b) on
// [a, b] when both share it and min(|r(a)|, |r(b)|) > b - a.  P is
// G(pr(x)), a smooth function of B's response pr, which may rise steeply
// in x: a stretch is skipped only when
//   r(a), r(b) of one strict sign,   min(|r(a)|, |r(b)|) > 2 (b - a),
//   |pr(b) - pr(a)| <= 1/8,          b - a <= 1/16,
// the factor 2 and the bound on the change of pr leaving room for a P
// that turns inside the stretch (a bump of G of height G'' dq^2 / 8 over a
// change dq of the response).  A stretch that fails is halved (at the
// middle grid index) down to single grid intervals.  Near a simple root of
// slope s the stretches at distance d are skipped once s d > 2 (b - a):
// some 2 log2(n / 16) evaluations a root, besides the 17 of the coarsest
// stretches.
//
// This is a bracketing device as the full scan is, not a proof: a pair of
// roots inside a skipped stretch would be missed, as a pair inside one grid
// interval is by the full scan.  The tests hold it to a dense scan on sets
// with pairs of equilibria close together and far from the ends.
#pragma once

#include <cstdint>

#include "model/parameters.hpp"

namespace kzrv {

// The roots x of the refined residual of p found on the grid of
// `intervals` intervals whose |r(x)| <= bound, in increasing order: the
// first `capacity` written to x, their number returned.  Where an end of
// the search interval (model/search_interval.hpp) is within bound of
// a root, the full scan
// (find_equilibria_refined) is made instead, which lists the ends.
std::int64_t adaptive_equilibria(const Params& p, double tol, std::int64_t intervals,
                                 double bound, double* x, std::int64_t capacity) noexcept;

}  // namespace kzrv
