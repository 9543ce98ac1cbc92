// Maps of equilibria against mpmath: the fold curves end on the rectangle's
// edges at the exact folds there, the cusps are the exact solutions of
// r = r_x = r_xx = 0, a closed curve inside the rectangle is found, and the
// regions' counts are the exact numbers of equilibria (and the refined
// scan's at every cell of a coarse grid).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/branches.hpp"
#include "model/equilibria.hpp"
#include "model/fold_curves.hpp"
#include "model/parameters.hpp"

namespace {

using namespace kzrv;

struct MapRow {
  int kind;
  double set[14];
  double a, b, c, d, e;
};

const MapRow map_table[] = {
#include "reference/fold_curves_table.inc"
};

Params params_of(const double* v) {
  return Params{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]};
}

struct Collected final : MapSink {
  std::vector<FoldPoint> points;
  std::vector<MapCusp> cusps;
  std::vector<FoldCurve> curves;
  std::vector<MapCell> cells;
  void point(std::int64_t, const FoldPoint& p) noexcept override { points.push_back(p); }
  void cusp(std::int64_t, const MapCusp& c) noexcept override { cusps.push_back(c); }
  void curve(std::int64_t, const FoldCurve& c) noexcept override { curves.push_back(c); }
  void cell(std::int64_t, const MapCell& c) noexcept override { cells.push_back(c); }
};

struct Map {
  Collected got;
  MapCounts counts;
};

Map map_of(const double* set, MapAxis a, MapAxis b, std::int64_t cells = 20) {
  MapOptions o;
  o.cells = cells;
  std::vector<FoldPoint> storage(static_cast<std::size_t>(o.max_points));
  Map m;
  m.counts = equilibrium_map(params_of(set), a, b, o,
                             MapStorage{storage.data(), o.max_points}, m.got);
  return m;
}

// The rectangle of each plane of the table.
MapAxis axis_for(int q) {
  switch (q) {
    case q_maa: return MapAxis{q_maa, -3.0, 3.0};
    case q_mcb: return MapAxis{q_mcb, -1.0, 3.0};
    default: return MapAxis{q_mvb, -2.0, 3.0};
  }
}
std::pair<MapAxis, MapAxis> plane_for(int q1, int q2) {
  if (q1 == q_maa) return {axis_for(q_maa), MapAxis{q_mcb, -3.0, 3.0}};
  return {axis_for(q1), axis_for(q2)};
}

double off(double got, double want) { return std::fabs(got - want) / std::max(1.0, std::fabs(want)); }

TEST(FoldCurves, EndOnTheEdgesAtTheExactFolds) {
  int rows = 0;
  for (const MapRow& row : map_table) {
    if (row.kind != 0) continue;
    ++rows;
    const int fixed = static_cast<int>(row.a), free = static_cast<int>(row.c);
    // The fixed quantity's range starts at the fold's value: the curve
    // lands on that edge.
    const MapAxis edge{fixed, row.b, row.b + 0.5};
    const MapAxis other = free == q_mcb ? MapAxis{q_mcb, -1.0, 0.5} : MapAxis{q_mvb, -2.0, 0.0};
    const bool edge_first = fixed == q_mcb;
    const Map m = edge_first ? map_of(row.set, edge, other) : map_of(row.set, other, edge);
    double best = INFINITY, best_x = INFINITY;
    for (const FoldPoint& p : m.got.points) {
      const double on = edge_first ? p.theta1 : p.theta2;
      const double along = edge_first ? p.theta2 : p.theta1;
      if (on != row.b) continue;
      if (off(along, row.d) + std::fabs(p.x - row.e) < best + best_x) {
        best = off(along, row.d);
        best_x = std::fabs(p.x - row.e);
      }
    }
    EXPECT_LT(best, 1e-10) << "fold at " << row.b << ": theta " << row.d;
    EXPECT_LT(best_x, 1e-10) << "fold at " << row.b << ": x " << row.e;
    std::printf("edge fold at %g: theta off by %.2g, x by %.2g\n", row.b, best, best_x);
  }
  EXPECT_GT(rows, 0);
}

TEST(FoldCurves, CuspsAreExact) {
  for (const MapRow& row : map_table) {
    if (row.kind != 1) continue;
    const auto [a, b] = plane_for(static_cast<int>(row.a), static_cast<int>(row.b));
    const Map m = map_of(row.set, a, b);
    double best = INFINITY;
    for (const MapCusp& c : m.got.cusps)
      best = std::min(best, std::max({off(c.theta1, row.c), off(c.theta2, row.d), std::fabs(c.x - row.e)}));
    EXPECT_LT(best, 1e-10) << "cusp at (" << row.c << ", " << row.d << ", " << row.e << ")";
    std::printf("cusp (%g, %g): off by %.2g\n", row.c, row.d, best);
  }
}

TEST(FoldCurves, FindsAClosedCurveInsideTheRectangle) {
  const double* set = map_table[0].set;
  const Map m = map_of(set, MapAxis{q_maa, -3.0, 3.0}, MapAxis{q_mcb, -3.0, 3.0});
  int closed = 0;
  for (const FoldCurve& c : m.got.curves) {
    if (c.first_end != FoldCurveEnd::closed) continue;
    ++closed;
    EXPECT_EQ(c.last_end, FoldCurveEnd::closed);
    EXPECT_EQ(c.found, FoldCurveOrigin::interior_line);
    for (std::int64_t k = c.first_point; k < c.first_point + c.points; ++k) {
      const FoldPoint& p = m.got.points[static_cast<std::size_t>(k)];
      EXPECT_GT(p.theta1, -3.0);
      EXPECT_LT(p.theta1, 3.0);
    }
  }
  EXPECT_EQ(closed, 1);
}

TEST(FoldCurves, RegionCountsAreTheExactCounts) {
  for (const MapRow& row : map_table) {
    if (row.kind != 2) continue;
    const auto [a, b] = plane_for(static_cast<int>(row.a), static_cast<int>(row.b));
    constexpr std::int64_t n = 200;
    const Map m = map_of(row.set, a, b, n);
    const auto cell = [n](const MapAxis& ax, double t) {
      return std::min<std::int64_t>(n - 1, static_cast<std::int64_t>((t - ax.from) / (ax.to - ax.from) * n));
    };
    const MapCell& c = m.got.cells[static_cast<std::size_t>(cell(b, row.d) * n + cell(a, row.c))];
    EXPECT_EQ(c.count, static_cast<int>(row.e)) << "at (" << row.c << ", " << row.d << ")";
  }
}

TEST(FoldCurves, RegionCountsAreTheScansCounts) {
  const double* set = map_table[0].set;
  for (const auto& [a, b] : {plane_for(q_mcb, q_mvb), plane_for(q_maa, q_mcb)}) {
    const Map m = map_of(set, a, b, 20);
    int differ = 0;
    for (const MapCell& c : m.got.cells) {
      Params p = with_quantity(with_quantity(params_of(set), a.quantity, c.theta1), b.quantity, c.theta2);
      double out[4 * 32];
      const std::int64_t k = find_equilibria_refined(p, 1e-12, 1000, out, 32, nullptr);
      int roots = 0;  // a root of the scan with |r| > 1e-8 is a jump, not an equilibrium
      for (std::int64_t i = 0; i < std::min<std::int64_t>(k, 32); ++i) roots += std::fabs(out[4 * i + 3]) <= 1e-8;
      if (roots != c.count) ++differ;
    }
    EXPECT_EQ(differ, 0) << a.quantity << " x " << b.quantity;
  }
}

}  // namespace
