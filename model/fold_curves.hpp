// Maps of equilibria in a plane of two quantities: the fold curves, where
// two equilibria merge (R = 0 and dR/dx = 0), their cusps (d2R/dx2 = 0 as
// well), and the number of equilibria in each cell of a grid over the
// rectangle, read from the curves (fold_curves.cpp).
#pragma once

#include <cstdint>

#include "model/parameters.hpp"

namespace kzrv {

struct MapAxis {
  int quantity;  // enum Quantity
  double from, to;
};

struct MapOptions {
  double tol = 1e-12;        // Newton tolerance of each curve point, in the scaled
                             // coordinates (u1, u2, x), u = (theta - from) / (to - from)
  double max_step = 0.02;    // longest continuation step in those coordinates
  std::int64_t max_points = 100000;  // curve points of all curves together
  std::int64_t lines = 6;    // interior lines of each direction searched for folds
  std::int64_t cells = 100;  // cells of the region grid along each axis
  std::int64_t grid = 1000;  // intervals of the scans of the line searches
};

inline constexpr std::int64_t max_map_lines = 64;
inline constexpr std::int64_t max_map_cells = 4000;
inline constexpr int max_map_seeds = 512;

// How a fold curve ends (at each of its two ends, or closed).
enum class FoldCurveEnd : std::int32_t {
#define KZRV_FOLD_CURVE_END(name, NAME, value, description) name = value,
#include "model/tables/fold_curve_ends.inc"
#undef KZRV_FOLD_CURVE_END
};

// How a fold curve was found.
enum class FoldCurveOrigin : std::int32_t {
#define KZRV_FOLD_CURVE_ORIGIN(name, NAME, value, description) name = value,
#include "model/tables/fold_curve_origins.inc"
#undef KZRV_FOLD_CURVE_ORIGIN
};

struct FoldPoint {
  double theta1, theta2, x;
  double r_theta1, r_theta2;  // dR/dtheta at the fold (fixed x): the normal of the curve
  double r_xx;                // d2R/dx2: the two equilibria lie where
                              // r_xx (r_theta . dtheta) < 0
  std::int32_t curve;
};

struct MapCusp {
  double theta1, theta2, x;
  std::int32_t curve;
};

struct FoldCurve {
  FoldCurveEnd first_end, last_end;  // closed: both
  FoldCurveOrigin found;
  double seed_theta1, seed_theta2;   // the fold it was started from
  std::int64_t first_point, points;
};

struct MapCell {
  double theta1, theta2;  // the cell's centre
  std::int32_t count;     // equilibria there; -1 where the set is invalid
};

struct MapCounts {
  std::int64_t points, cusps, curves, cells;
  std::int32_t base_count;          // equilibria of the scan at the base cell
  double base_theta1, base_theta2;  // that cell's centre
};

// Receives the results in order; indices count from 0.
class MapSink {
 public:
  virtual void point(std::int64_t index, const FoldPoint& p) noexcept = 0;
  virtual void cusp(std::int64_t index, const MapCusp& c) noexcept = 0;
  virtual void curve(std::int64_t index, const FoldCurve& c) noexcept = 0;
  virtual void cell(std::int64_t index, const MapCell& c) noexcept = 0;

 protected:
  ~MapSink() = default;
};

// Room for the curve points, which the region grid reads back: the
// caller's, at least options.max_points long.
struct MapStorage {
  FoldPoint* points;
  std::int64_t capacity;
};

// The map of p over axes a (theta1) and b (theta2): quantities different,
// from != to finite, options in range and storage as large as max_points
// (the caller checks).  The set at the base cell (the one holding p's own
// thetas, or the centre cell) must be valid, else nothing but counts is
// given and base_count is -1.
MapCounts equilibrium_map(const Params& p, const MapAxis& a, const MapAxis& b,
                          const MapOptions& options, MapStorage storage, MapSink& sink) noexcept;

// d2R/dx2 at (theta1, theta2, x) by a Richardson-extrapolated central
// difference of the analytic dR/dx (error about 1e-10 absolute).
double fold_curvature(const Params& p, const MapAxis& a, const MapAxis& b, double theta1,
                      double theta2, double x) noexcept;

}  // namespace kzrv
