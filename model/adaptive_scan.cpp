// The stretches of grid intervals are examined left first on a stack of
// index ranges [i, j] with r at both ends: a range is skipped by the test
// of adaptive_scan.hpp, split at i + (j - i) / 2 otherwise, and a single
// grid interval is refined where its ends change sign (a zero at its
// right end is a root), so the roots come out in increasing order.  Each
// split adds one range to the stack, which never holds more than
// log2(n) + 2 of them.
#include "model/adaptive_scan.hpp"

#include <algorithm>
#include <cmath>

#include "model/equilibria.hpp"
#include "model/refined_residual.hpp"
#include "model/search_interval.hpp"

namespace kzrv {
namespace {

constexpr double widest_skip = 1.0 / 16.0;
constexpr double response_change = 1.0 / 8.0;
constexpr double margin = 2.0;
constexpr int stack_size = 72;  // log2 of any int64 count of intervals, and room to spare
constexpr std::int64_t fallback_capacity = 64;

struct Range {
  std::int64_t i, j;
  RefinedPoint a, b;
};

bool skipped(double h, const RefinedPoint& a, const RefinedPoint& b) noexcept {
  const bool one_sign = (a.residual > 0.0 && b.residual > 0.0) ||
                        (a.residual < 0.0 && b.residual < 0.0);
  return one_sign && h <= widest_skip &&
         std::fmin(std::fabs(a.residual), std::fabs(b.residual)) > margin * h &&
         std::fabs(b.pr - a.pr) <= response_change;
}

}  // namespace

std::int64_t adaptive_equilibria(const Params& p, double tol, std::int64_t intervals,
                                 double bound, double* x, std::int64_t capacity) noexcept {
  const RefinedResidual residual(p);
  const auto start = search_interval(refined_grid_values(residual));
  if (!start.defined) return 0;
  const RefinedPoint last = residual.without_slope(1.0);
  if (intervals < 2 || !(std::fabs(start.at_lo.residual) > bound) ||
      !(std::fabs(last.residual) > bound)) {
    double roots[4 * fallback_capacity];
    const std::int64_t room = std::min(capacity, fallback_capacity);
    const std::int64_t found = find_equilibria_refined(p, tol, intervals, roots, room, nullptr);
    std::int64_t k = 0;
    for (std::int64_t i = 0; i < std::min(found, room); ++i)
      if (std::fabs(roots[4 * i + 3]) <= bound) x[k++] = roots[4 * i];
    return k;
  }

  const double n = static_cast<double>(intervals);
  auto grid = [&](std::int64_t i) { return i == intervals ? 1.0 : static_cast<double>(i) / n; };
  const auto refine = refined_refiner(residual, tol);
  std::int64_t count = 0;
  auto keep = [&](double root) {
    if (count < capacity) x[count] = root;
    ++count;
  };
  // The grid interval [x_{i-1}, x_i] with its ends' values: its root, and
  // x_i where r is exactly 0 inside [0, 1).
  auto single = [&](double xa, const RefinedPoint& a, std::int64_t i, const RefinedPoint& b) {
    if (strict_sign_change(a.residual, b.residual)) {
      const auto root = refine(xa, a, grid(i), b);
      if (std::fabs(root.at.residual) <= bound) keep(root.x);
    }
    if (b.residual == 0.0 && i < intervals) keep(grid(i));
  };

  // The search starts at lo (0 unless r is NaN there), the first interval
  // [lo, x_i] with x_i the first grid point above lo.
  std::int64_t first =
      std::clamp(static_cast<std::int64_t>(std::floor(start.lo * n)) - 1, std::int64_t{1}, intervals);
  while (first < intervals && !(grid(first) > start.lo)) ++first;
  const RefinedPoint at_first = first == intervals ? last : residual.without_slope(grid(first));
  single(start.lo, start.at_lo, first, at_first);

  Range stack[stack_size];
  int top = 0;
  if (first < intervals) stack[top++] = Range{first, intervals, at_first, last};
  while (top > 0) {
    const Range r = stack[--top];
    const double xa = grid(r.i), xb = grid(r.j);
    if (r.j - r.i == 1) {
      single(xa, r.a, r.j, r.b);
      continue;
    }
    if (skipped(xb - xa, r.a, r.b)) continue;
    const std::int64_t m = r.i + (r.j - r.i) / 2;
    const RefinedPoint mid = residual.without_slope(grid(m));
    // The right half below the left one: the left is examined first.
    stack[top++] = Range{m, r.j, mid, r.b};
    stack[top++] = Range{r.i, m, r.a, mid};
  }
  return count;
}

}  // namespace kzrv
