// The residual, its one-argument form on g_pset and the batch solver, as a
// host sees them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "support/host_library.hpp"

namespace {

// Loads the library anew in each test and drives three exported routines through raw pointers,
// checking them against tabulated high-precision equilibria. The residual takes its set as an
// argument, its one-argument form reads it from g_pset, and the batch solver leaves the last set
// it worked on there. Each test calls init before the routines, because they find a set's entries
// through the registry, which is zero at load. Two tests also rely on the first reference row
// belonging to valid_a.
struct RefRow {
  double set[14];
  double x, pr, pa, prior;
};

const RefRow reference[] = {
#include "reference/equilibrium_table.inc"
};

// A row belongs here only if its residual at belief 0 is NaN; its x is then the root above zero.
const RefRow nan_at_zero_reference[] = {
#include "reference/nan_at_zero_table.inc"
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const double valid_a[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
// Differs from valid_a in the last entry alone, 2.0 instead of 0.0, which is enough for the solver
// to reject it.
const double invalid[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0};
// Party B never responds at belief 0 and party A never acts on v_A alone.
const double nan_at_zero[14] = {0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0};
// Its root, from the high-precision equilibria table (one interior root).
constexpr double nan_at_zero_root = 0.5496714344369699;

// Types come from the declarations and addresses from a lookup by string. The compiler cannot
// check the string, so it must name the same routine as the decltype beside it.
struct Api {
  decltype(solve_eq_kzrv__)* solve;
  decltype(eq_pfrc_kzrv__)* eq;
  decltype(eq_pfrc_kzrv_func__)* func;
  explicit Api(const HostLibrary& lib)
      : solve(lib.fn<decltype(solve_eq_kzrv__)>("solve_eq_kzrv__")),
        eq(lib.fn<decltype(eq_pfrc_kzrv__)>("eq_pfrc_kzrv__")),
        func(lib.fn<decltype(eq_pfrc_kzrv_func__)>("eq_pfrc_kzrv_func__")) {}
};

// Lays the sets end to end without their expected values, so set j starts at psets[14 * j], as the
// solver expects.
std::vector<double> reference_batch() {
  std::vector<double> psets;
  for (const RefRow& row : reference) psets.insert(psets.end(), row.set, row.set + 14);
  return psets;
}

TEST(HostEquilibrium, FuncReadsTheSetTheHostWroteIntoGPset) {
  HostLibrary lib;
  lib.init();
  Api api(lib);
  std::copy(valid_a, valid_a + 14, lib.g_pset());
  for (double x : {0.0, 0.3, 0.75, 1.0}) {
    double eqout[3];
    EXPECT_EQ(api.eq(&x, valid_a, eqout), 0);
    const double r = api.func(&x);
    // Exact equality is meant: both forms work on the same 14 values, one from the argument and
    // one from g_pset.
    EXPECT_EQ(r, eqout[0]) << x;
    EXPECT_TRUE(std::equal(valid_a, valid_a + 14, lib.g_pset())) << "g_pset unchanged";
  }
  const double x = 0.0;
  // Replacing the set between calls shows that the one-argument form reads g_pset afresh instead
  // of keeping the earlier set.
  std::copy(nan_at_zero, nan_at_zero + 14, lib.g_pset());
  EXPECT_TRUE(std::isnan(api.func(&x)));
}

TEST(HostEquilibrium, BatchAgreesWithTheHighPrecisionEquilibrium) {
  HostLibrary lib;
  lib.init();
  Api api(lib);
  const std::vector<double> psets = reference_batch();
  const std::int32_t n = static_cast<std::int32_t>(std::size(reference));
  // Each set has four results, x, pr, pa and prior, from index 4 * j. The fill of 7.0 lies outside
  // the range of a probability, so a cell left unwritten fails the comparisons.
  std::vector<double> results(4 * std::size(reference), 7.0);
  const double tol = 1e-10;
  EXPECT_EQ(api.solve(&n, psets.data(), &tol, results.data()), 0);
  double worst = 0;
  for (std::size_t j = 0; j < std::size(reference); ++j) {
    EXPECT_NEAR(results[4 * j + 0], reference[j].x, 5e-7) << j;
    EXPECT_NEAR(results[4 * j + 1], reference[j].pr, 5e-7) << j;
    EXPECT_NEAR(results[4 * j + 2], reference[j].pa, 5e-7) << j;
    // The prior depends on the set and not on the root found, so it carries no solver error and
    // gets a far tighter bound than the other columns.
    EXPECT_NEAR(results[4 * j + 3], reference[j].prior, 1e-15) << j;
    worst = std::max(worst, std::fabs(results[4 * j] - reference[j].x));
    // Columns 2 and 3 are the residual routine's outputs at x*.
    double eqout[3];
    // The solver's own x goes in, not the table's, because only the identical argument can justify
    // the exact comparisons below.
    api.eq(&results[4 * j], reference[j].set, eqout);
    EXPECT_EQ(results[4 * j + 1], eqout[1]);
    EXPECT_EQ(results[4 * j + 2], eqout[2]);
  }
  std::printf("batch x* vs mpmath: max |dx*| %.3g over %d sets\n", worst, n);
  // After the batch g_pset holds the last set.
  EXPECT_TRUE(std::equal(reference[n - 1].set, reference[n - 1].set + 14, lib.g_pset()));

  // A permuted layout, with the sets laid out accordingly, gives the same results.
  for (const Permutation& perm : {swap_msa_mva, reversed}) {
    // Registry and sets have to be permuted together; changing just one would make the routines
    // read other entries.
    perm.apply(lib);
    std::vector<double> permuted(psets.size());
    for (std::size_t j = 0; j < std::size(reference); ++j)
      perm.permute(&psets[14 * j], &permuted[14 * j]);
    std::vector<double> again(results.size(), 7.0);
    api.solve(&n, permuted.data(), &tol, again.data());
    // Vector equality compares each double with ==, so this also fails if a result is NaN.
    EXPECT_EQ(again, results);
    // Puts the default layout back before the next permutation is applied.
    lib.init();
  }
}

TEST(HostEquilibrium, InvalidSecondSetBlanksTheWholeBatch) {
  HostLibrary lib;
  lib.init();
  Api api(lib);
  double psets[3 * 14];
  std::copy(valid_a, valid_a + 14, psets);
  // The invalid set sits in the middle so that the test covers a valid set before it and another
  // after it.
  std::copy(invalid, invalid + 14, psets + 14);
  std::copy(reference[1].set, reference[1].set + 14, psets + 28);
  double results[12];
  std::fill(results, results + 12, 7.0);
  const std::int32_t n = 3;
  const double tol = 1e-10;
  // The return value stays 0 for a rejected batch; a host learns of the failure from the results
  // alone.
  EXPECT_EQ(api.solve(&n, psets, &tol, results), 0);
  // All 12 cells must be -1, including the four of the valid first set.
  for (double r : results) EXPECT_EQ(r, -1.0);
  EXPECT_TRUE(std::equal(invalid, invalid + 14, lib.g_pset())) << "g_pset holds the invalid set";
}

TEST(HostEquilibrium, NonPositiveCountTouchesNothing) {
  HostLibrary lib;
  lib.init();
  Api api(lib);
  // Distinct values, 100 to 113, reveal a write to any single cell of g_pset.
  for (int i = 0; i < 14; ++i) lib.g_pset()[i] = 100.0 + i;
  const double tol = 1e-10;
  // The smallest int32 has no positive counterpart and overflows when multiplied by 14, so the
  // count must be tested before any such arithmetic.
  for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    // Nothing is read or written: null arrays are never touched.
    EXPECT_EQ(api.solve(&n, nullptr, &tol, nullptr), 0);
  }
  for (int i = 0; i < 14; ++i) EXPECT_EQ(lib.g_pset()[i], 100.0 + i);
}

TEST(HostEquilibrium, NaNAtBeliefZeroGivesTheRootAboveZero) {
  HostLibrary lib;
  lib.init();
  Api api(lib);
  std::vector<double> psets;
  for (const RefRow& row : nan_at_zero_reference) psets.insert(psets.end(), row.set, row.set + 14);
  // An ordinary set at the end shows whether a NaN met in an earlier set leaks into the next
  // solution.
  psets.insert(psets.end(), valid_a, valid_a + 14);
  const std::int32_t n = static_cast<std::int32_t>(psets.size() / 14);
  // The product is formed first and divides evenly: 3 sets give 4 * 42 / 14 = 12 cells.
  std::vector<double> results(4 * psets.size() / 14);
  const double tol = 1e-10;
  api.solve(&n, psets.data(), &tol, results.data());
  for (std::size_t j = 0; j < std::size(nan_at_zero_reference); ++j) {
    const RefRow& row = nan_at_zero_reference[j];
    const double zero = 0.0;
    double eqout[3];
    api.eq(&zero, row.set, eqout);
    // Guards the premise of the test: without a NaN at zero, the root checks below would say
    // nothing about this case.
    ASSERT_TRUE(std::isnan(eqout[0]));
    EXPECT_NEAR(results[4 * j], row.x, 5e-7) << "set " << j;
    EXPECT_NEAR(results[4 * j + 1], row.pr, 5e-7) << "set " << j;
    EXPECT_NEAR(results[4 * j + 2], row.pa, 5e-7) << "set " << j;
    EXPECT_NEAR(results[4 * j + 3], row.prior, 1e-15) << "set " << j;
  }
  EXPECT_NEAR(results[4 * (n - 1)], reference[0].x, 5e-7) << "the next set is solved normally";
}

TEST(HostEquilibrium, HostileTolerancesReturn) {
  HostLibrary lib;
  lib.init();
  Api api(lib);
  double psets[28];
  std::copy(valid_a, valid_a + 14, psets);
  std::copy(nan_at_zero, nan_at_zero + 14, psets + 14);
  const std::int32_t n = 2;
  double at_zero[8];
  const double zero = 0.0;
  // A zero tolerance still has to end and find both roots; its results then serve as the baseline
  // for NaN and -1.
  api.solve(&n, psets, &zero, at_zero);
  EXPECT_NEAR(at_zero[0], reference[0].x, 5e-7);
  EXPECT_NEAR(at_zero[4], nan_at_zero_root, 5e-7);
  for (double tol : {nan, -1.0}) {
    double results[8];
    api.solve(&n, psets, &tol, results);
    // All eight cells must match exactly, so NaN and negative tolerances behave just as zero does.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(results[k], at_zero[k]) << tol << " " << k;
  }
  double results[8];
  api.solve(&n, psets, &inf, results);
  // With an infinite tolerance an end of [0, 1] is good enough; which end is left open.
  EXPECT_TRUE(results[0] == 0.0 || results[0] == 1.0);
  EXPECT_TRUE(results[4] == 0.0 || results[4] == 1.0);
}

}  // namespace
