// The certified scan against the 1000-point scan, per set, on the same
// seeded sets (tests/support/random_sets.hpp, seed 7), one thread:
//
//   build/<preset>/tests/certified/certified_bench [N]
//
// (built with the certified component, not by bench/CMakeLists.txt, whose
// benchmarks need no Arb).
//
// Prints the median, mean, 99th percentile and largest time per set of
// kzrv::find_equilibria_refined (grid 1000, tol 1e-10) and of
// kzrv_certified_rows (one set a call, one thread, default budget),
// the ratio of the medians, and the median and 99th percentile of the
// per-set ratios; then, for each set of the high-precision table
// (tests/reference/certified_table.inc, the hard families), the median of
// nine per-set ratios; each also for the scan in ball arithmetic alone
// (the filter off), in the same run; and the cost of the float filter's
// enclosures of r (at a belief, and over an interval of 2e-4 about it)
// against one refined residual point, at 50 beliefs of each set.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "certified/scan.hpp"
#include "kzrv_certified.h"
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/refined_residual.hpp"
#include "model/residual_bounds.hpp"
#include "support/certified_table.hpp"
#include "support/random_sets.hpp"

namespace {

struct Summary {
  double median, mean, p99, max;
};

Summary summarise(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  const std::size_t n = t.size();
  return Summary{t[n / 2], std::accumulate(t.begin(), t.end(), 0.0) / double(n),
                 t[std::min(n - 1, n * 99 / 100)], t[n - 1]};
}

void print(const char* name, const Summary& s) {
  std::printf("%-26s median %9.3f ms  mean %9.3f ms  p99 %9.3f ms  max %9.3f ms\n", name,
              s.median * 1e3, s.mean * 1e3, s.p99 * 1e3, s.max * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const std::vector<double> sets = kzrv::sets::random_valid_sets(n, 7);
  std::vector<double> grid(n), certified(n), balls(n);
  double roots[4 * 64];
  kzrv_certified_options o;
  kzrv_certified_default_options(&o);
  o.threads = 1;
  const kzrv::certified::Budget budget{o.max_intervals, o.max_evaluations, 0.0};
  double bounds[2 * 64];
  std::int32_t info[4 * 64];
  std::int64_t numbers[3 * 64], unresolved = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const double* set = &sets[14 * j];
    const kzrv::Params p = kzrv::resolve(set, kzrv::Layout::standard());
    auto t0 = std::chrono::steady_clock::now();
    kzrv::find_equilibria_refined(p, 1e-10, 1000, roots, 64, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    kzrv_rows rows{64, numbers, numbers + 64, numbers + 128, bounds, info, nullptr, 0, 0, 0};
    kzrv_certified_rows(1, set, nullptr, &o, 0, &rows);
    auto t2 = std::chrono::steady_clock::now();
    kzrv::certified::certified_scan(p, budget, kzrv::certified::Path::balls_only);
    auto t3 = std::chrono::steady_clock::now();
    grid[j] = std::chrono::duration<double>(t1 - t0).count();
    certified[j] = std::chrono::duration<double>(t2 - t1).count();
    balls[j] = std::chrono::duration<double>(t3 - t2).count();
    for (std::int64_t i = 0; i < rows.rows; ++i)
      unresolved += info[4 * i] == KZRV_CERTIFIED_UNRESOLVED;
  }
  std::vector<double> ratio(n), ball_ratio(n);
  for (std::size_t j = 0; j < n; ++j) {
    ratio[j] = certified[j] / grid[j];
    ball_ratio[j] = balls[j] / grid[j];
  }
  const Summary g = summarise(grid), c = summarise(certified), r = summarise(ratio),
                rb = summarise(ball_ratio);
  std::printf("%zu seeded sets (seed 7), one thread\n", n);
  print("refined scan (1000)", g);
  print("kzrv_certified_rows", c);
  std::printf("ratio of medians %.1f, of means %.1f, of 99th percentiles %.1f; unresolved items %lld\n",
              c.median / g.median, c.mean / g.mean, c.p99 / g.p99, (long long)unresolved);
  std::printf("per-set ratios: median %.2f, 99th percentile %.2f, largest %.1f\n", r.median, r.p99,
              r.max);
  std::printf("the ball arithmetic alone (no filter), per-set ratios: median %.2f, 99th percentile "
              "%.2f, largest %.1f\n", rb.median, rb.p99, rb.max);
  std::printf("the hard table, median of 9 per-set ratios (filtered / ball arithmetic alone):");
  for (const kzrv::tables::CertifiedCase& t : kzrv::tables::certified_cases) {
    const kzrv::Params p = kzrv::resolve(t.set, kzrv::Layout::standard());
    std::vector<double> rs, rbs;
    for (int k = 0; k < 9; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      kzrv::find_equilibria_refined(p, 1e-10, 1000, roots, 64, nullptr);
      auto t1 = std::chrono::steady_clock::now();
      kzrv_rows rows{64, numbers, numbers + 64, numbers + 128, bounds, info, nullptr, 0, 0, 0};
      kzrv_certified_rows(1, t.set, nullptr, &o, 0, &rows);
      auto t2 = std::chrono::steady_clock::now();
      kzrv::certified::certified_scan(p, budget, kzrv::certified::Path::balls_only);
      auto t3 = std::chrono::steady_clock::now();
      const double base = std::chrono::duration<double>(t1 - t0).count();
      rs.push_back(std::chrono::duration<double>(t2 - t1).count() / base);
      rbs.push_back(std::chrono::duration<double>(t3 - t2).count() / base);
    }
    std::printf(" %.1f/%.1f", summarise(rs).median, summarise(rbs).median);
  }
  std::printf("\n");
  double point = 0.0, at = 0.0, over = 0.0, sink = 0.0, evaluated = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    const kzrv::Params p = kzrv::resolve(&sets[14 * j], kzrv::Layout::standard());
    const kzrv::RefinedResidual refined(p);
    const kzrv::ResidualBounds enclosure(p);
    if (!enclosure.applies()) continue;
    constexpr int beliefs = 50;
    kzrv::ResidualPoint values[beliefs];
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < beliefs; ++i) sink += refined((i + 0.5) / beliefs).residual;
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < beliefs; ++i) values[i] = enclosure.at((i + 0.5) / beliefs);
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < beliefs; ++i) {
      const double m = (i + 0.5) / beliefs;
      sink += enclosure.over(m - 1e-4, m + 1e-4, m, values[i]).dr.lo;
    }
    auto t3 = std::chrono::steady_clock::now();
    point += std::chrono::duration<double>(t1 - t0).count();
    at += std::chrono::duration<double>(t2 - t1).count();
    over += std::chrono::duration<double>(t3 - t2).count();
    evaluated += beliefs;
  }
  volatile double keep = sink;  // the results are used
  (void)keep;
  std::printf("the float enclosure of r against a refined residual point: at a belief %.1fx, over an "
              "interval %.1fx (%.3f us, %.3f us against %.3f us)\n",
              at / point, over / point, at / evaluated * 1e6, over / evaluated * 1e6,
              point / evaluated * 1e6);
  return 0;
}
