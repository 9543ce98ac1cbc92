// Refined solves four at a time in step give each set the bits of its own
// solve: the points and the partials of four sets evaluated together (by
// the AVX2 code where the processor has it, and by the base code), and the
// rows of a table solved through the lanes against solve_set one set at a
// time.
#include "model/refined_lanes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "model/solve_sets.hpp"
#include "model/validate.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/random_sets.hpp"

namespace {

using kzrv::test::same_bits;

constexpr double nan = NAN;

bool same_point(const kzrv::RefinedPoint& a, const kzrv::RefinedPoint& b) {
  return same_bits(a.residual, b.residual) && same_bits(a.pr, b.pr) && same_bits(a.pa, b.pa) &&
         same_bits(a.slope, b.slope) && same_bits(a.pc, b.pc) && same_bits(a.pfn, b.pfn);
}

bool same_partials(const kzrv::ResidualPartials& a, const kzrv::ResidualPartials& b) {
  bool same = same_point(a.at, b.at) && same_bits(a.dpr_dx, b.dpr_dx) &&
              same_bits(a.dpa_dq, b.dpa_dq);
  for (int i = 0; i < kzrv::quantity_count; ++i)
    same = same && same_bits(a.dr[i], b.dr[i]) && same_bits(a.dpr[i], b.dpr[i]) &&
           same_bits(a.dpa[i], b.dpa[i]);
  return same;
}

// Seeded sets, and beside them sets off the lanes' common path: means far
// out (limits beyond 4, taken back to their exact values), B's value
// without variance (pr a step), A's values equal (|rho| = 1), a zero
// difference a_A - w_A, A never acting at low beliefs, roots at 0 and 1.
std::vector<double> table(std::size_t random, std::uint64_t seed) {
  std::vector<double> sets = kzrv::sets::random_valid_sets(random, seed);
  const double base[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  struct Change {
    int q;
    double v;
  } changes[][3] = {
      {{kzrv::q_msa, 9.0}, {kzrv::q_mva, -3.0}, {kzrv::q_mcb, 0.0}},
      {{kzrv::q_msa, 40.0}, {kzrv::q_mva, -40.0}, {kzrv::q_mcb, 0.0}},
      {{kzrv::q_msa, -1e6}, {kzrv::q_mcb, 1e6}, {kzrv::q_mwb, -1e6}},
      {{kzrv::q_svvb, 0.0}, {kzrv::q_svwb, 0.0}, {kzrv::q_mwb, 1.0}},
      {{kzrv::q_svwb, -1.0}, {kzrv::q_mvb, 0.0}, {kzrv::q_mwb, 0.0}},
      {{kzrv::q_svaa, 1.0}, {kzrv::q_svwa, 0.2}, {kzrv::q_sawa, 0.2}},
      {{kzrv::q_swwa, 1.0}, {kzrv::q_sawa, 1.0}, {kzrv::q_svwa, 0.5}},
      {{kzrv::q_mvb, -2.0}, {kzrv::q_mva, -1.0}, {kzrv::q_msa, 0.5}},
      {{kzrv::q_mwa, 1e6}, {kzrv::q_maa, 0.0}, {kzrv::q_mcb, 0.0}},  // pc = 0: x* = 1
      {{kzrv::q_maa, 1e6}, {kzrv::q_mwa, 0.0}, {kzrv::q_mcb, 0.0}},  // pfn = 0: x* = 0
  };
  for (const auto& change : changes) {
    double set[14];
    std::copy(base, base + 14, set);
    for (const Change& c : change) set[c.q] = c.v;
    sets.insert(sets.end(), set, set + 14);
  }
  const std::vector<double> more = kzrv::sets::random_valid_sets(3, seed + 1);
  sets.insert(sets.end(), more.begin(), more.end());
  return sets;
}

TEST(RefinedLanes, PointsOfFourSetsAreThoseOfEachSet) {
  const std::vector<double> sets = table(200, 71);
  std::vector<kzrv::RefinedResidual> residuals;
  for (std::size_t j = 0; j < sets.size() / 14; ++j) {
    const kzrv::CheckedSet c = kzrv::check_set(sets.data() + 14 * j, kzrv::Layout::standard());
    if (c.code >= 0) residuals.emplace_back(c.p);
  }
  ASSERT_GE(residuals.size(), 200u);
  const double beliefs[] = {0.0,  kzrv::search_start_above_zero, 1e-300, 1e-9, 0.1, 0.37, 0.5,
                            0.9,  1.0 - 0x1p-53, 1.0, nan, 0.61803};
  constexpr int nb = sizeof beliefs / sizeof beliefs[0];
  kzrv::RefinedLanes lanes;
  int compared = 0;
  for (std::size_t g = 0; g + 4 <= residuals.size(); ++g) {
    for (int i = 0; i < 4; ++i) lanes.put(i, residuals[g + i]);
    for (int t = 0; t < nb; ++t) {
      double x[4];
      for (int i = 0; i < 4; ++i) x[i] = beliefs[(t + 5 * i + g) % nb];
      // Every mask of slopes, and one lane idle in turn.
      const unsigned slope = static_cast<unsigned>(t + g) % 16u;
      const unsigned active = t % 3 == 0 ? 15u & ~(1u << (g % 4)) : 15u;
      kzrv::RefinedPoint got[4], base[4];
      lanes.points(x, active, slope, got);
      lanes.points_base(x, active, slope, base);
      // The partials, with the point as known where the slope was asked.
      const kzrv::RefinedPoint* known[4];
      for (int i = 0; i < 4; ++i) known[i] = slope >> i & 1u ? &got[i] : nullptr;
      kzrv::ResidualPartials partials[4], partials_base[4];
      lanes.partials(x, known, active, partials);
      lanes.partials_base(x, known, active, partials_base);
      for (int i = 0; i < 4; ++i) {
        if (!(active >> i & 1u)) continue;
        const kzrv::RefinedResidual& r = residuals[g + i];
        const kzrv::ResidualPartials want_partials = r.partials(x[i], known[i]);
        EXPECT_TRUE(same_partials(partials[i], want_partials))
            << "partials, set " << g + i << " x " << x[i];
        EXPECT_TRUE(same_partials(partials_base[i], want_partials))
            << "partials, base code, set " << g + i << " x " << x[i];
        const kzrv::RefinedPoint want = slope >> i & 1u ? r(x[i]) : r.without_slope(x[i]);
        EXPECT_TRUE(same_point(got[i], want)) << "set " << g + i << " x " << x[i] << " lane " << i;
        EXPECT_TRUE(same_point(base[i], want)) << "base code, set " << g + i << " x " << x[i];
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 8000);
}

bool same_row(const kzrv::SetSolution& a, const kzrv::SetSolution& b) {
  const kzrv::EquilibriumReport &r = a.report, &s = b.report;
  return a.code == b.code && r.status == s.status && r.bracketed == s.bracketed &&
         r.nan_at_zero == s.nan_at_zero && same_bits(r.eq.x, s.eq.x) &&
         same_bits(r.eq.pr, s.eq.pr) && same_bits(r.eq.pa, s.eq.pa) &&
         same_bits(r.eq.prior, s.eq.prior) && same_bits(r.residual, s.residual) &&
         same_bits(r.slope, s.slope) && same_bits(a.logs.log_pr, b.logs.log_pr) &&
         same_bits(a.logs.log1m_pr, b.logs.log1m_pr) && same_bits(a.logs.log_pa, b.logs.log_pa) &&
         same_bits(a.logs.log1m_pa, b.logs.log1m_pa) && same_bits(a.fold_t, b.fold_t) &&
         same_bits(a.fold_x, b.fold_x);
}

struct Collect final : kzrv::SolutionSink {
  std::vector<kzrv::SetSolution> rows;
  std::vector<int> seen;
  std::vector<double> sens;
  bool with_sensitivities;
  Collect(std::size_t n, bool with)
      : rows(n), seen(n, 0), sens(42 * n, -1.0), with_sensitivities(with) {}
  void row(std::int64_t j, const kzrv::SetSolution& s) noexcept override {
    rows[j] = s;
    ++seen[j];
  }
  double* sensitivities(std::int64_t j) noexcept override {
    return with_sensitivities ? sens.data() + 42 * j : nullptr;
  }
};

TEST(RefinedLanes, TableRowsAreThoseOfOneSetSolves) {
  std::vector<double> sets = table(400, 72);
  const std::size_t n = sets.size() / 14;
  // Sets that are not admissible among them: a negative variance, a
  // correlation beyond 1, a NaN.
  for (std::size_t j = 5; j < n; j += 37) sets[14 * j + kzrv::q_svva] = -1.0;
  for (std::size_t j = 11; j < n; j += 41) sets[14 * j + kzrv::q_svwa] = 50.0;
  for (std::size_t j = 17; j < n; j += 53) sets[14 * j + kzrv::q_mwb] = nan;
  const kzrv::Layout layout = kzrv::Layout::standard();
  // The bracket solve, and the selections that start from it.
  const kzrv::Selection selections[] = {kzrv::Selection::bracket, kzrv::Selection::lowest,
                                        kzrv::Selection::highest};
  for (int t = 0; t < 4; ++t) {
    const double tol = t % 2 == 0 ? 1e-10 : 0.0;
    for (bool with : {false, true}) {
      const kzrv::SolveOptions options{tol, kzrv::Method::refined, 1000,
                                       selections[(t + (with ? 1 : 0)) % 3]};
      Collect lanes(n, with);
      // A range that starts and ends inside the table, as a thread's chunk does.
      const std::int64_t first = 3, last = static_cast<std::int64_t>(n) - 2;
      kzrv::solve_sets(first, last, sets.data(), layout, options, lanes);
      std::set<int> evaluations;
      std::set<kzrv::Status> statuses;
      int invalid = 0, nan_at_zero = 0, at_end = 0;
      for (std::int64_t j = first; j < last; ++j) {
        ASSERT_EQ(lanes.seen[j], 1) << j;
        double sens[42];
        const kzrv::SetSolution one =
            kzrv::solve_set(sets.data() + 14 * j, layout, options, nullptr, sens);
        EXPECT_TRUE(same_row(lanes.rows[j], one))
            << "set " << j << " tol " << tol << " selection " << static_cast<int>(options.select);
        if (with) {
          for (int i = 0; i < 42; ++i)
            EXPECT_TRUE(same_bits(lanes.sens[42 * j + i], sens[i])) << "set " << j << " " << i;
        }
        statuses.insert(one.report.status);
        at_end += one.report.eq.x == 0.0 || one.report.eq.x == 1.0 ? 1 : 0;
        if (one.code < 0) {
          ++invalid;
        } else {
          evaluations.insert(kzrv::solve_refined(kzrv::check_set(sets.data() + 14 * j, layout).p,
                                                 tol).evaluations);
          nan_at_zero += one.report.nan_at_zero ? 1 : 0;
        }
      }
      EXPECT_EQ(lanes.seen[0] + lanes.seen[n - 1], 0);
      // The table holds what the lanes must keep apart: searches of many
      // lengths, invalid sets, roots at the ends, no root, NaN residuals
      // at 0.
      EXPECT_GE(evaluations.size(), 5u);
      EXPECT_GE(invalid, 20);
      EXPECT_GE(nan_at_zero, 20);
      EXPECT_TRUE(statuses.count(kzrv::Status::root) && statuses.count(kzrv::Status::undefined));
      EXPECT_GE(at_end, 2);
    }
  }
}

}  // namespace
