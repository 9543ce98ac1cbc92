// A proof, in float64 interval arithmetic alone (model/residual_bounds.hpp),
// that a root x of the method's residual is the lowest (highest) root of
// the model's r on the search interval [lo, 1]: r has no root below x - w
// (above x + w), w the distance within which the method's root stands for
// the model's.  Pure, allocation-free, reentrant.
#pragma once

#include <cstdint>

#include "model/parameters.hpp"
#include "model/residual_bounds.hpp"

namespace kzrv {

// r has no root on the stretch from `from` to `to` (either order; `to`
// itself included, except an end at 0, which stands for the limit 0+ as
// the enclosures take it): from's end is enclosed first, then pieces
// reaching towards `to`; at_from, when not null, is r.at(from) already
// computed.  `spent` counts the enclosures (points and ranges), at most
// budget in all.
bool sweep_free_of_roots(const ResidualBounds& r, double from, double to, std::int32_t budget,
                         std::int32_t& spent, const ResidualPoint* at_from = nullptr) noexcept;

struct BeyondRoot {
  bool proven;              // r has no root on [lo, x - w] ([x + w, 1])
  std::int32_t enclosures;  // the enclosures spent
};

// The proof for the root x of a solve on [lo, 1] (lo < x < 1), where dr/dx
// is about slope: below x for the lowest, above it for the highest.
BeyondRoot prove_no_root_beyond(const Params& p, double lo, double x, double w, double slope,
                                bool highest, std::int32_t budget) noexcept;

}  // namespace kzrv
