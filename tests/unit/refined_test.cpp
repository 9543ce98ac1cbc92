// The refined equilibrium against the exact one (mpmath at 40 digits,
// exact bivariate probabilities, tests/reference/gen_refined.py), and its
// sensitivities against central differences of exactly re-solved
// equilibria; a property test of the sensitivities on random sets against
// central differences of the refined solve itself.
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "tests/support/random_sets.hpp"
#include "model/validate.hpp"

namespace {

using kzrv::Params;

struct Row {
  double set[14];
  const char* group;
  double x, pr, pa;
  double d[42];  // dx, dpr, dpa for msa .. svwb
};

const Row table[] = {
#include "reference/refined_table.inc"
};

Params params(const double* set) { return kzrv::resolve(set, kzrv::Layout::standard()); }

// The equilibrium of the set nearest the table's: a set with several gets
// every one from the scan.
struct Found {
  double x, pr, pa;
  double d[42];
};

Found nearest(const Row& row, double tol) {
  const Params p = params(row.set);
  double roots[4 * 8], sens[42 * 8];
  const std::int64_t n = kzrv::find_equilibria_refined(p, tol, 400, roots, 8, sens);
  EXPECT_GE(n, 1);
  int best = 0;
  for (int i = 1; i < n && i < 8; ++i)
    if (std::fabs(roots[4 * i] - row.x) < std::fabs(roots[4 * best] - row.x)) best = i;
  Found f{roots[4 * best], roots[4 * best + 1], roots[4 * best + 2], {}};
  for (int k = 0; k < 42; ++k) f.d[k] = sens[42 * best + k];
  return f;
}

TEST(Refined, SetsOfTheTableAreValid) {
  for (const Row& row : table) EXPECT_EQ(kzrv::validate(params(row.set)), kzrv::valid_set);
}

TEST(Refined, SolveAgreesWithTheExactEquilibrium) {
  // The single solve: x* is one of the set's equilibria; with pa >= 1e-3
  // within 2e-15 (the search ends on x + d, its error about d^2), below
  // that the error grows as the joint probabilities' error over pa (the
  // posterior is pfn / pa): a few 1e-27 for the table's small-pa sets,
  // where the bivariate routine keeps its relative accuracy.
  std::map<std::string, double> worst;
  for (double tol : {1e-14, 0.0}) {
    for (const Row& row : table) {
      const kzrv::RefinedReport r = kzrv::solve_refined(params(row.set), tol);
      double err = 1.0;
      for (const Row& other : table)
        if (std::equal(other.set, other.set + 14, row.set)) err = std::fmin(err, std::fabs(r.report.eq.x - other.x));
      EXPECT_EQ(r.report.status, kzrv::Status::root);
      const double bound = row.pa >= 1e-3 ? 2e-15 : 2e-15 + 2e-26 / row.pa;
      EXPECT_LE(err, bound) << row.group << " x* = " << row.x << " tol " << tol;
      if (tol == 1e-14) {
        char key[64];
        std::snprintf(key, sizeof key, "%-18s pa %.1e", row.group, row.pa);
        worst[key] = std::fmax(worst[key], err);
      }
    }
  }
  for (const auto& [key, e] : worst) std::printf("refined x* %s  |dx*| %.2g\n", key.c_str(), e);
}

TEST(Refined, EveryEquilibriumAndItsSensitivities) {
  std::map<std::string, double> worst_x, worst_d;
  for (const Row& row : table) {
    const Found f = nearest(row, 1e-14);
    const double ex = std::fabs(f.x - row.x);
    const double bound_x = row.pa >= 1e-3 ? 2e-15 : 2e-15 + 2e-26 / row.pa;
    EXPECT_LE(ex, bound_x) << row.group << " " << row.x;
    EXPECT_LE(std::fabs(f.pr - row.pr), bound_x) << row.group;  // |dpr/dx| < 1 here
    EXPECT_LE(std::fabs(f.pa - row.pa), 1e-14 + 1e-13 * row.pa) << row.group;
    // 1e-11 relative; at pa below 1e-3 the joint probabilities' error (a
    // few 1e-27 in the tails) weighs as 1 / pa in the posterior.
    const double bound = 1e-11 + (row.pa >= 1e-3 ? 0.0 : 1e-23 / row.pa);
    double ed = 0.0;
    for (int k = 0; k < 42; ++k) {
      const double e = std::fabs(f.d[k] - row.d[k]) / std::fmax(1.0, std::fabs(row.d[k]));
      EXPECT_LE(e, bound) << row.group << " x* " << row.x << " derivative " << k / 14 << " of quantity "
                         << k % 14 << ": " << f.d[k] << " vs " << row.d[k];
      ed = std::fmax(ed, e);
    }
    char key[64];
    std::snprintf(key, sizeof key, "%-18s pa %.1e", row.group, row.pa);
    worst_x[key] = std::fmax(worst_x[key], ex);
    worst_d[key] = std::fmax(worst_d[key], ed);
  }
  for (const auto& [g, e] : worst_d)
    std::printf("refined %s  scan |dx*| %.2g  sensitivities %.2g\n", g.c_str(), worst_x[g], e);
}

TEST(Refined, SensitivitiesAgreeWithDifferencesOfTheRefinedSolve) {
  // On random sets: central differences of the refined solve at tol = 0
  // (x* to about 1e-16), step 1e-6, so truncation and rounding are about
  // 1e-10 each; the bound is loose.
  kzrv::sets::RandomSets gen(61);
  int checked = 0;
  double worst = 0.0;
  for (int n = 0; n < 200; ++n) {
    double set[14];
    gen.next(set);
    const Params p = params(set);
    const kzrv::RefinedReport r = kzrv::solve_refined(p, 0.0);
    if (r.report.status != kzrv::Status::root) continue;
    double sens[42];
    kzrv::solve_sensitivities(kzrv::RefinedResidual(p), r, sens);
    for (int i = 0; i < 14; ++i) {
      double up[14], dn[14];
      std::copy(set, set + 14, up);
      std::copy(set, set + 14, dn);
      const double h = 1e-6;
      up[i] += h;
      dn[i] -= h;
      const kzrv::Equilibrium a = kzrv::solve_refined(params(up), 0.0).report.eq;
      const kzrv::Equilibrium b = kzrv::solve_refined(params(dn), 0.0).report.eq;
      const double fd[3] = {(a.x - b.x) / (2 * h), (a.pr - b.pr) / (2 * h), (a.pa - b.pa) / (2 * h)};
      for (int k = 0; k < 3; ++k) {
        const double d = sens[14 * k + i];
        const double e = std::fabs(d - fd[k]) / std::fmax(1.0, std::fabs(d));
        worst = std::fmax(worst, e);
        EXPECT_LE(e, 1e-6) << "set " << n << " quantity " << i << " derivative " << k;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 150);
  std::printf("refined sensitivities vs own differences on %d sets: max %.2g\n", checked, worst);
}

}  // namespace

namespace {

TEST(Refined, DegenerateAndExtremeSetsEndWithinTheInterval) {
  // Perfect correlations, zero variances, means far out: every solve ends
  // inside [0, 1] after a bounded number of evaluations, with a status,
  // and sensitivities that are finite or NaN as the status says.
  const double base[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  struct Change {
    int q;
    double v;
  } changes[][3] = {
      {{kzrv::q_svaa, 1.0}, {kzrv::q_svwa, 0.2}, {kzrv::q_sawa, 0.2}},   // v_A = a_A
      {{kzrv::q_swwa, 0.0}, {kzrv::q_svwa, 0.0}, {kzrv::q_sawa, 0.0}},   // w_A constant
      {{kzrv::q_svva, 0.0}, {kzrv::q_svaa, 0.0}, {kzrv::q_svwa, 0.0}},   // v_A constant
      {{kzrv::q_svvb, 0.0}, {kzrv::q_svwb, 0.0}, {kzrv::q_mwb, 1.0}},    // v_B constant
      {{kzrv::q_svwb, -1.0}, {kzrv::q_mvb, 0.0}, {kzrv::q_mwb, 0.0}},    // v_B = -w_B: pr a step
      {{kzrv::q_msa, 40.0}, {kzrv::q_mva, -40.0}, {kzrv::q_mcb, 0.0}},   // A almost never acts
      {{kzrv::q_msa, -1e6}, {kzrv::q_mcb, 1e6}, {kzrv::q_mwb, -1e6}},    // means far out
      {{kzrv::q_swwa, 1.0}, {kzrv::q_sawa, 1.0}, {kzrv::q_svwa, 0.5}},   // a_A = w_A
  };
  int counts[6] = {0, 0, 0, 0, 0, 0};
  for (const auto& change : changes) {
    double set[14];
    std::copy(base, base + 14, set);
    for (const Change& c : change) set[c.q] = c.v;
    const Params p = params(set);
    if (kzrv::validate(p) != kzrv::valid_set) continue;
    for (double tol : {1e-10, 0.0}) {
      const kzrv::RefinedReport r = kzrv::solve_refined(p, tol);
      const double x = r.report.eq.x;
      if (r.report.status == kzrv::Status::undefined)
        EXPECT_TRUE(std::isnan(x)) << change[0].q << " x* " << x;
      else
        EXPECT_TRUE(x >= 0.0 && x <= 1.0) << change[0].q << " x* " << x;
      EXPECT_LE(r.evaluations, 202);
      double sens[42];
      kzrv::solve_sensitivities(kzrv::RefinedResidual(p), r, sens);
      const kzrv::Status s = r.report.status;
      if (s == kzrv::Status::jump || s == kzrv::Status::flat || s == kzrv::Status::undefined) {
        for (double d : sens) EXPECT_TRUE(std::isnan(d));
      }
      counts[static_cast<int>(s)]++;
    }
  }
  std::printf("refined degenerate sets: %d root, %d end, %d jump, %d flat, %d undefined\n",
              counts[1], counts[2], counts[3], counts[4], counts[5]);
}

}  // namespace
