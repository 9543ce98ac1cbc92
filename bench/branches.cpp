// A branch of equilibria against the same equilibria solved one by one: a
// set with one equilibrium, mcb moved over [-0.5, 1] in steps of at most
// 1/1000 of the plane, so that the branch has about 1000 points; then
// kzrv::solve_refined at the theta of every point, each on its own.  Best
// of 15 interleaved rounds of each, in one process:
//   trace     follow_branches without interior scans and with a coarse scan
//             grid (10 intervals) at both ends: the continuation itself;
//   full      follow_branches with the default scans (8 interior, grid 1000);
//   solves    the refined solve at each theta;
//   scans     the scans of the default options alone (ten lines over the
//             range, grid 1000), as the branches make them, and
//   grid      the same lines scanned at every grid point.
// Also the largest difference of either from the refined solve at tol 1e-14.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/adaptive_scan.hpp"
#include "model/branches.hpp"
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"

namespace {

struct Points final : kzrv::BranchSink {
  std::vector<kzrv::BranchPoint> all;
  void point(std::int64_t, const kzrv::BranchPoint& p) noexcept override { all.push_back(p); }
  void fold(std::int64_t, const kzrv::BranchFold&) noexcept override {}
  void branch(std::int64_t, const kzrv::BranchRecord&) noexcept override {}
};

template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main() {
  const double set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  const kzrv::Params p = kzrv::resolve(set, kzrv::Layout::standard());
  const double from = -0.5, to = 1.0, tol = 1e-12;
  const int rounds = 15;

  kzrv::BranchOptions trace;
  trace.max_step = 1e-3;
  trace.tol = tol;
  trace.scans = 0;
  trace.grid = 10;
  kzrv::BranchOptions full = trace;
  full.scans = 8;
  full.grid = 1000;

  Points points;
  kzrv::follow_branches(p, kzrv::q_mcb, from, to, trace, points);
  const std::vector<kzrv::BranchPoint> branch = points.all;
  std::vector<double> solved(branch.size());
  int evaluations = 0;

  auto run_trace = [&] {
    Points s;
    s.all.reserve(branch.size());
    kzrv::follow_branches(p, kzrv::q_mcb, from, to, trace, s);
  };
  auto run_full = [&] {
    Points s;
    s.all.reserve(branch.size());
    kzrv::follow_branches(p, kzrv::q_mcb, from, to, full, s);
  };
  auto run_solves = [&] {
    evaluations = 0;
    for (std::size_t i = 0; i < branch.size(); ++i) {
      const kzrv::RefinedReport r =
          kzrv::solve_refined(kzrv::with_quantity(p, kzrv::q_mcb, branch[i].theta), tol);
      solved[i] = r.report.eq.x;
      evaluations += r.evaluations;
    }
  };
  double scan_sink = 0.0;
  auto run_scans = [&] {
    double x[16];
    for (int k = 0; k < 10; ++k) {
      const kzrv::Params at = kzrv::with_quantity(p, kzrv::q_mcb, from + (to - from) * k / 9.0);
      scan_sink += static_cast<double>(kzrv::adaptive_equilibria(at, tol, 1000, 1e-8, x, 16));
    }
  };
  auto run_grid = [&] {
    double roots[4 * 16];
    for (int k = 0; k < 10; ++k) {
      const kzrv::Params at = kzrv::with_quantity(p, kzrv::q_mcb, from + (to - from) * k / 9.0);
      scan_sink += static_cast<double>(
          kzrv::find_equilibria_refined(at, tol, 1000, roots, 16, nullptr));
    }
  };
  // Interleaved rounds, so that a change of the machine's load falls on
  // all three alike; the best of each.
  double t_trace = 1e300, t_full = 1e300, t_solve = 1e300, t_scans = 1e300, t_grid = 1e300;
  for (int round = 0; round < rounds; ++round) {
    t_trace = std::min(t_trace, seconds(run_trace));
    t_solve = std::min(t_solve, seconds(run_solves));
    t_full = std::min(t_full, seconds(run_full));
    t_scans = std::min(t_scans, seconds(run_scans));
    t_grid = std::min(t_grid, seconds(run_grid));
  }
  // Both against the refined solve at tol 1e-14.
  double worst_branch = 0.0, worst_solve = 0.0;
  for (std::size_t i = 0; i < branch.size(); ++i) {
    const double x = kzrv::solve_refined(kzrv::with_quantity(p, kzrv::q_mcb, branch[i].theta), 1e-14)
                         .report.eq.x;
    worst_branch = std::max(worst_branch, std::fabs(branch[i].x - x));
    worst_solve = std::max(worst_solve, std::fabs(solved[i] - x));
  }

  const double n = static_cast<double>(branch.size());
  std::printf("one branch, mcb over [%g, %g], %zu points, tol %g; best of %d rounds\n", from,
              to, branch.size(), tol, rounds);
  std::printf("%-8s %10s %12s %10s\n", "", "ms", "us / point", "x solves");
  std::printf("%-8s %10.3f %12.3f %10.3f\n", "trace", 1e3 * t_trace, 1e6 * t_trace / n,
              t_trace / t_solve);
  std::printf("%-8s %10.3f %12.3f %10.3f\n", "full", 1e3 * t_full, 1e6 * t_full / n,
              t_full / t_solve);
  std::printf("%-8s %10.3f %12.3f %10.3f\n", "solves", 1e3 * t_solve, 1e6 * t_solve / n, 1.0);
  std::printf("%-8s %10.3f %12.3f %10.3f\n", "scans", 1e3 * t_scans, 1e6 * t_scans / n,
              t_scans / t_solve);
  std::printf("%-8s %10.3f %12.3f %10.3f\n", "grid", 1e3 * t_grid, 1e6 * t_grid / n,
              t_grid / t_solve);
  std::printf("trace / full: %.3f; scans / grid: %.4f (%g roots)\n", t_trace / t_full,
              t_scans / t_grid, scan_sink);
  std::printf("residual evaluations per refined solve: %.2f\n", evaluations / n);
  std::printf("largest difference from the refined solve at tol 1e-14: branch %.3g, solves %.3g\n",
              worst_branch, worst_solve);
  return 0;
}
