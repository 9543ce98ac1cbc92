// Branches of equilibria: every x* with R(x*; theta) = 0 followed as one
// quantity theta of the set moves over a range, and the folds where two
// equilibria merge.
//
// The curve R = 0 is traced in the plane (u, x), u = (theta - from) /
// (to - from) in [0, 1], by pseudo-arclength continuation; a branch is a
// piece of it on which x* is a function of theta (between folds and the
// ends of a trace), so that the two branches that meet at a fold are the
// two equilibria that merge there.  Nothing is allocated: the caller's sink
// receives every point, fold and branch with its index.
#pragma once

#include <cstdint>

#include "model/parameters.hpp"

namespace kzrv {

// How a branch ends, and how its curve was found (model/tables/).
enum class BranchStatus : std::int32_t {
#define KZRV_BRANCH_STATUS(name, NAME, value, description) name = value,
#include "model/tables/branch_statuses.inc"
#undef KZRV_BRANCH_STATUS
};

enum class BranchOrigin : std::int32_t {
#define KZRV_BRANCH_ORIGIN(name, NAME, value, description) name = value,
#include "model/tables/branch_origins.inc"
#undef KZRV_BRANCH_ORIGIN
};

struct BranchOptions {
  double tol = 1e-12;          // distance of each point to the curve, in the plane (u, x)
  double max_step = 0.01;      // longest step in that plane
  std::int64_t max_points = 100000;  // steps of all traces together
  std::int64_t grid = 1000;    // intervals of each scan over x in [0, 1]
  std::int64_t scans = 8;      // interior scans, at u = k / (scans + 1)
};

inline constexpr std::int64_t max_interior_scans = 64;
inline constexpr int max_scan_roots = 16;  // equilibria kept of one scan

struct BranchPoint {
  double theta, x, pr, pa, dr_dx;
  std::int32_t branch;
  bool stable;  // |1 - dR/dx| < 1: the belief iteration x <- x - R(x) converges locally
};

struct BranchFold {
  double theta, x;
  std::int32_t branch_a, branch_b;  // the branch that ends there and the one that goes on
};

struct BranchRecord {
  BranchStatus status;
  BranchOrigin found;
  std::int64_t first_point, points;
  std::int32_t previous;  // the branch it continues through a fold, or -1
  double theta_first;     // theta at its first point
  double theta_end;       // where it ended: its last point, or the last valid theta
};

// Receives the results in order; indices count from 0 and go on beyond
// any capacity of the caller.
class BranchSink {
 public:
  virtual void point(std::int64_t index, const BranchPoint& p) noexcept = 0;
  virtual void fold(std::int64_t index, const BranchFold& f) noexcept = 0;
  virtual void branch(std::int64_t index, const BranchRecord& b) noexcept = 0;

 protected:
  ~BranchSink() = default;
};

struct BranchCounts {
  std::int64_t points, folds, branches;
  std::int64_t start_equilibria;  // equilibria of the scan at theta = from
};

// The set p with quantity q (0..13) set to v.
Params with_quantity(const Params& p, int q, double v) noexcept;

// Follows every equilibrium of p as quantity q moves from `from` to `to`
// (different, to - from finite).  The set at theta = from must be valid
// (the caller checks); options are taken as given (the caller checks them:
// 1e-14 <= tol <= 1e-3, 0 < max_step <= 1, max_points >= 1, grid >= 1,
// 0 <= scans <= max_interior_scans).
BranchCounts follow_branches(const Params& p, int q, double from, double to,
                             const BranchOptions& options, BranchSink& sink) noexcept;

// Second derivatives of R at (theta, x) for quantity q by central
// differences of the analytic first derivatives (see branches.cpp for the
// steps and their error): d2R/dx2 and d2R/dx dtheta.
struct Curvature {
  double r_xx, r_xtheta;
};
Curvature residual_curvature(const Params& p, int q, double theta, double x) noexcept;


}  // namespace kzrv
