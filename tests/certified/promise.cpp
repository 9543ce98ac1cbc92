// The promise run of the certified scan (a program, not a test: minutes).
//
//   certified_promise [N] [FAMILY] [SAMPLE.csv] [EVERY] [THREADS]
//
// FAMILY: seeded (tests/support/random_sets.hpp, seed 7; the default), wide
// (means in +-2, party B's variance of v down to 1e-4 and |corr| to 0.999,
// party A's covariance B B' + e I with e down to 1e-8), or step (party A's
// v and w without variance).  For N sets it checks what every answer
// promises (items ordered, disjoint, in [0, 1]; a simple item of width
// <= 1e-12 whose end signs are proven opposite), compares the count with the
// refined scan's and the default scan's (grid 1000, find_equilibria_refined
// and find_equilibria) where the certified scan resolves everything, and prints
// the kinds, the unresolved sets and the time per set.  Every EVERY-th set
// is written with its items to SAMPLE.csv, and so is every set with an
// unresolved item or another count than the refined scan's, for
// promise_check.py, which
// evaluates the exact model between the items.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kzrv_certified.h"
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/validate.hpp"
#include "support/random_sets.hpp"
#include "support/table_rows.hpp"

namespace {

// The next set of the wide or step family that passes validation.
void next_wide(kzrv::sets::RandomSets& g, double* s, bool step) {
  for (;;) {
    double b[3][3], m[3][3];
    for (auto& row : b)
      for (double& e : row) e = g.uniform(-1.0, 1.0);
    const double eps = std::pow(10.0, g.uniform(-8.0, -1.0));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double sum = i == j ? eps : 0.0;
        for (int k = 0; k < 3; ++k) sum += b[i][k] * b[j][k];
        m[i][j] = sum;
      }
    const double scale = m[1][1];
    for (auto& row : m)
      for (double& e : row) e /= scale;
    m[1][1] = 1.0;
    if (step) {
      m[0][0] = m[2][2] = m[0][1] = m[1][0] = m[0][2] = m[2][0] = m[1][2] = m[2][1] = 0.0;
    }
    const double svvb = std::pow(10.0, g.uniform(-4.0, 0.3));
    const double svwb = g.uniform(-0.999, 0.999) * std::sqrt(svvb);
    const double set[14] = {g.uniform(-2, 2), g.uniform(-2, 2), g.uniform(-2, 2), g.uniform(-2, 2),
                            m[0][0], m[0][1], m[0][2], m[1][2], m[2][2],
                            g.uniform(-2, 2), g.uniform(-2, 2), g.uniform(-2, 2), svvb, svwb};
    if (kzrv::check_set(set, kzrv::Layout::standard()).code != kzrv::valid_set) continue;
    std::memcpy(s, set, sizeof set);
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t n = argc > 1 ? std::atoll(argv[1]) : 10000;
  const char* family = argc > 2 ? argv[2] : "seeded";
  const char* sample_path = argc > 3 ? argv[3] : nullptr;
  const std::int64_t every = argc > 4 ? std::atoll(argv[4]) : 250;
  const std::int32_t threads = argc > 5 ? std::atoi(argv[5]) : 6;
  std::vector<double> sets(static_cast<std::size_t>(14 * n));
  kzrv::sets::RandomSets g(std::strcmp(family, "seeded") == 0 ? 7 : 12345);
  for (std::int64_t j = 0; j < n; ++j) {
    if (std::strcmp(family, "seeded") == 0)
      g.next(&sets[14 * j]);
    else
      next_wide(g, &sets[14 * j], std::strcmp(family, "step") == 0);
  }
  const std::int64_t room = 32;
  std::vector<double> bounds(static_cast<std::size_t>(2 * room * n));
  std::vector<std::int32_t> info(static_cast<std::size_t>(4 * room * n));
  std::vector<std::int64_t> counts(static_cast<std::size_t>(n));
  kzrv_certified_options o;
  kzrv_certified_default_options(&o);
  o.threads = threads;
  const auto t0 = std::chrono::steady_clock::now();
  const kzrv::table_rows::Rows rows = kzrv::table_rows::gather(
      n, [&](std::int64_t first, kzrv_rows* r) { return kzrv_certified_rows(n, sets.data(), nullptr, &o, first, r); },
      4096, KZRV_CERTIFIED_BOUNDS_WIDTH, false);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Each set's items at room slots of its own; an invalid set's count its code.
  for (std::size_t k = 0; k < rows.sets.size(); ++k) {
    const std::int64_t j = rows.sets[k], i = rows.items[k] - 1;
    counts[j] = rows.items[k] == 0 && rows.info[4 * k + 3] < 0 ? rows.info[4 * k + 3] : rows.counts[k];
    if (i < 0 || i >= room) continue;
    const std::size_t s = static_cast<std::size_t>(j * room + i);
    std::copy_n(&rows.values[2 * k], 2, &bounds[2 * s]);
    std::copy_n(&rows.info[4 * k], 4, &info[4 * s]);
  }

  std::int64_t kinds[4] = {0, 0, 0, 0}, broken = 0, unresolved_sets = 0, compared = 0,
               count_differs = 0, default_differs = 0, invalid = 0, too_many = 0;
  FILE* sample = sample_path ? std::fopen(sample_path, "w") : nullptr;
  for (std::int64_t j = 0; j < n; ++j) {
    if (counts[j] < 0) {
      ++invalid;
      continue;
    }
    if (counts[j] > room) {
      ++too_many;
      continue;
    }
    bool resolved = true;
    double last = -1.0;
    for (std::int64_t i = 0; i < counts[j]; ++i) {
      const std::size_t s = static_cast<std::size_t>(j * room + i);
      const double lo = bounds[2 * s], hi = bounds[2 * s + 1];
      const std::int32_t kind = info[4 * s], sl = info[4 * s + 1], sh = info[4 * s + 2];
      ++kinds[kind];
      bool ok = 0.0 <= lo && lo <= hi && hi <= 1.0 && last <= lo;
      if (kind == KZRV_CERTIFIED_SIMPLE)
        ok = ok && hi - lo <= 1e-12 && ((sl == -1 && sh == 1) || (sl == 1 && sh == -1));
      if (!ok) {
        ++broken;
        std::printf("broken item: set %lld item %lld [%.17g, %.17g] kind %d signs %d %d\n",
                    (long long)j, (long long)i, lo, hi, kind, sl, sh);
      }
      if (kind == KZRV_CERTIFIED_UNRESOLVED) resolved = false;
      last = hi;
    }
    if (!resolved) ++unresolved_sets;
    bool differs = false;
    if (resolved) {
      double roots[4 * 64];
      const kzrv::Params p = kzrv::resolve(&sets[14 * j], kzrv::Layout::standard());
      const std::int64_t c = kzrv::find_equilibria_refined(p, 1e-12, 1000, roots, 64, nullptr);
      std::int64_t simple = 0;
      for (std::int64_t i = 0; i < counts[j]; ++i)
        simple += info[4 * (j * room + i)] != KZRV_CERTIFIED_JUMP;
      ++compared;
      differs = c != simple;
      count_differs += differs;
      const std::int64_t d = kzrv::find_equilibria(p, 1e-10, 1000, roots, 64);
      default_differs += d != simple;
    }
    if (sample && (j % every == 0 || !resolved || differs)) {
      for (int q = 0; q < 14; ++q) std::fprintf(sample, "%s%.17g", q ? "," : "", sets[14 * j + q]);
      for (std::int64_t i = 0; i < counts[j]; ++i) {
        const std::size_t s = static_cast<std::size_t>(j * room + i);
        std::fprintf(sample, ",%d,%.17g,%.17g,%d,%d", info[4 * s], bounds[2 * s], bounds[2 * s + 1],
                     info[4 * s + 1], info[4 * s + 2]);
      }
      std::fprintf(sample, "\n");
    }
  }
  if (sample) std::fclose(sample);
  std::printf("%s: %lld sets in %.1f s on %d threads (%.2f ms a set a thread)\n", family,
              (long long)n, wall, threads, wall * 1e3 * threads / double(n));
  std::printf("items: simple %lld, at_zero %lld, jump %lld, unresolved %lld; invalid sets %lld, "
              "sets past the room %lld\n",
              (long long)kinds[0], (long long)kinds[1], (long long)kinds[2], (long long)kinds[3],
              (long long)invalid, (long long)too_many);
  std::printf("broken promises %lld; sets with an unresolved item %lld; fully resolved %lld, of "
              "which the count of roots differs from the refined scan's on %lld, from the "
              "default scan's on %lld\n",
              (long long)broken, (long long)unresolved_sets, (long long)compared,
              (long long)count_differs, (long long)default_differs);
  return broken == 0 ? 0 : 1;
}
