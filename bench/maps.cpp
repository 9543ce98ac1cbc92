// A map of equilibria against brute force, through libkzrv's C API, both
// on one thread in one process:
//   map    kzrv_map on a cells x cells grid (default 400 x 400): the fold
//          curves by continuation, the region counts read from them;
//   brute  the refined scan (kzrv_equilibria_opt, grid 1000) at every cell
//          centre, its roots with |r| <= 1e-8 counted (as the map's base
//          cell counts them: a root of the scan with a larger |r| is a jump).
// Then the two grids cell by cell: the mismatches, each with its distance
// (in cells) from the nearest curve chord, and every connected region of
// brute force (cells of one count, 4-neighbours) checked to hold a cell the
// map counts the same.  The map's time is the best of `rounds`; brute force
// runs once.  Usage:
//   kzrv_bench_map [X FROM TO Y FROM TO [CELLS [MISMATCHES.csv]]]
// (default the README's set in mcb over [-1, 3] and mvb over [-2, 3]).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kzrv.h"

namespace {

template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::int32_t quantity(const char* name) {
  for (std::int32_t q = 0; kzrv_quantity_name(q) != nullptr; ++q)
    if (std::strcmp(name, kzrv_quantity_name(q)) == 0) return q;
  std::fprintf(stderr, "not a quantity: %s\n", name);
  std::exit(2);
}

struct Map {
  std::vector<double> points, cusps, curves, cells;
  std::vector<std::int32_t> point_curve, cusp_curve, curve_info, count;
  std::int64_t counts[4] = {0, 0, 0, 0};
  double base[3] = {0, 0, 0};
};

}  // namespace

int main(int argc, char** argv) {
  const double set[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
  std::int32_t q1 = quantity("mcb"), q2 = quantity("mvb");
  double a = -1.0, b = 3.0, c = -2.0, d = 3.0;
  if (argc >= 7) {
    q1 = quantity(argv[1]), a = std::atof(argv[2]), b = std::atof(argv[3]);
    q2 = quantity(argv[4]), c = std::atof(argv[5]), d = std::atof(argv[6]);
  }
  const std::int64_t n = argc >= 8 ? std::atoll(argv[7]) : 400;
  const char* mismatches_file = argc >= 9 ? argv[8] : nullptr;
  const int rounds = 5;

  kzrv_map_options o;
  kzrv_default_map_options(&o);
  o.cells = n;
  if (const char* problem = kzrv_map_options_problem(&o, q1, a, b, q2, c, d)) {
    std::fprintf(stderr, "kzrv_map refuses: %s\n", problem);
    return 2;
  }
  Map m;
  const std::int64_t room = 200000, cells = n * n;
  m.points.resize(6 * room), m.point_curve.resize(room);
  m.cusps.resize(3 * 256), m.cusp_curve.resize(256);
  m.curves.resize(2 * 256), m.curve_info.resize(5 * 256);
  m.cells.resize(2 * cells), m.count.resize(cells);
  std::int32_t code = 0;
  double map_time = 1e300;
  for (int r = 0; r < rounds; ++r)
    map_time = std::min(map_time, seconds([&] {
      code = kzrv_map(set, nullptr, q1, a, b, q2, c, d, &o, room, m.points.data(), m.point_curve.data(), 256,
                      m.cusps.data(), m.cusp_curve.data(), 256, m.curves.data(), m.curve_info.data(), cells,
                      m.cells.data(), m.count.data(), m.counts, m.base);
    }));
  if (code != 0 || m.counts[0] > room || m.counts[1] > 256 || m.counts[2] > 256) {
    std::fprintf(stderr, "kzrv_map: code %d, counts %lld %lld %lld\n", code, static_cast<long long>(m.counts[0]),
                 static_cast<long long>(m.counts[1]), static_cast<long long>(m.counts[2]));
    return 1;
  }

  // Brute force at every centre, single-threaded.
  kzrv_options so;
  kzrv_default_options(&so);
  so.method = KZRV_METHOD_REFINED;
  so.threads = 1;
  std::vector<std::int32_t> brute(static_cast<std::size_t>(cells));
  double roots[4 * 64];
  const double brute_time = seconds([&] {
    double s[14];
    std::memcpy(s, set, sizeof s);
    for (std::int64_t k = 0; k < cells; ++k) {
      s[q1] = m.cells[2 * k], s[q2] = m.cells[2 * k + 1];
      const std::int64_t found = kzrv_equilibria_opt(s, nullptr, &so, 1000, 64, roots, nullptr);
      std::int32_t count = -1;
      if (found >= 0) {
        count = 0;
        for (std::int64_t i = 0; i < std::min<std::int64_t>(found, 64); ++i)
          if (std::fabs(roots[4 * i + 3]) <= 1e-8) ++count;
      }
      brute[static_cast<std::size_t>(k)] = count;
    }
  });

  // The distance of a centre from the nearest chord, in cells.
  const double s1 = b - a, s2 = d - c, nd = static_cast<double>(n);
  const auto distance = [&](std::int64_t k) {
    const double u1 = (m.cells[2 * k] - a) / s1 * nd, u2 = (m.cells[2 * k + 1] - c) / s2 * nd;
    double best = 1e300;
    for (std::int64_t j = 0; j < m.counts[2]; ++j) {
      const std::int32_t* info = &m.curve_info[5 * j];
      for (std::int64_t i = info[3]; i + 1 < info[3] + info[4]; ++i) {
        const double x0 = (m.points[6 * i] - a) / s1 * nd, y0 = (m.points[6 * i + 1] - c) / s2 * nd;
        const double x1 = (m.points[6 * i + 6] - a) / s1 * nd, y1 = (m.points[6 * i + 7] - c) / s2 * nd;
        const double ex = x1 - x0, ey = y1 - y0, len = ex * ex + ey * ey;
        const double t = len > 0 ? std::clamp(((u1 - x0) * ex + (u2 - y0) * ey) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(u1 - x0 - t * ex, u2 - y0 - t * ey));
      }
    }
    return best;
  };
  std::int64_t mismatches = 0;
  std::vector<std::string> differ;
  std::FILE* out = mismatches_file ? std::fopen(mismatches_file, "w") : nullptr;
  if (out) std::fprintf(out, "theta1,theta2,map,brute,distance_cells\n");
  for (std::int64_t k = 0; k < cells; ++k)
    if (m.count[k] != brute[k]) {
      ++mismatches;
      const double dist = distance(k);
      char line[160];
      std::snprintf(line, sizeof line, "  differs at (%.6g, %.6g): map %d, brute %d, %.2f cells from a curve\n",
                    m.cells[2 * k], m.cells[2 * k + 1], m.count[k], brute[k], dist);
      differ.emplace_back(line);
      if (out) std::fprintf(out, "%.17g,%.17g,%d,%d,%.3f\n", m.cells[2 * k], m.cells[2 * k + 1], m.count[k], brute[k], dist);
    }
  if (out) std::fclose(out);

  // Brute force's connected regions, each to hold a cell of the map's same count.
  std::vector<std::int64_t> label(static_cast<std::size_t>(cells), -1);
  std::int64_t regions = 0, missing = 0;
  std::vector<std::int64_t> stack;
  std::map<int, std::vector<std::int64_t>> sizes;  // brute force's count -> its regions' cells
  for (std::int64_t k = 0; k < cells; ++k) {
    if (label[k] >= 0) continue;
    bool present = false;
    std::int64_t size = 0;
    stack.push_back(k);
    label[k] = regions;
    while (!stack.empty()) {
      const std::int64_t e = stack.back();
      stack.pop_back();
      ++size;
      present = present || m.count[e] == brute[e];
      const std::int64_t i = e % n, j = e / n;
      const std::int64_t next[4] = {i > 0 ? e - 1 : -1, i + 1 < n ? e + 1 : -1, j > 0 ? e - n : -1,
                                    j + 1 < n ? e + n : -1};
      for (std::int64_t f : next)
        if (f >= 0 && label[f] < 0 && brute[f] == brute[e]) label[f] = regions, stack.push_back(f);
    }
    sizes[brute[k]].push_back(size);
    if (!present) {
      ++missing;
      std::printf("  brute-force region %lld (count %d, %lld cells) has no cell the map counts so\n",
                  static_cast<long long>(regions), brute[k], static_cast<long long>(size));
    }
    ++regions;
  }

  std::printf("plane %s [%g, %g] x %s [%g, %g], %lld x %lld cells, one thread\n", kzrv_quantity_name(q1), a, b,
              kzrv_quantity_name(q2), c, d, static_cast<long long>(n), static_cast<long long>(n));
  std::printf("map:   %.4f s (best of %d): %lld curves, %lld cusps, %lld points\n", map_time, rounds,
              static_cast<long long>(m.counts[2]), static_cast<long long>(m.counts[1]),
              static_cast<long long>(m.counts[0]));
  std::printf("brute: %.2f s (refined scan, grid 1000, at %lld centres)\n", brute_time,
              static_cast<long long>(cells));
  for (const std::string& line : differ) std::fputs(line.c_str(), stdout);
  std::printf("map / brute = %.5f (%.3f%%)\n", map_time / brute_time, 100.0 * map_time / brute_time);
  std::printf("cells that differ: %lld of %lld\n", static_cast<long long>(mismatches),
              static_cast<long long>(cells));
  std::printf("brute-force regions: %lld, missing from the map: %lld\n", static_cast<long long>(regions),
              static_cast<long long>(missing));
  for (const auto& [count, list] : sizes) {
    std::printf("  count %d:", count);
    for (std::int64_t z : list) std::printf(" %lld", static_cast<long long>(z));
    std::printf(" cells\n");
  }
  return 0;
}
