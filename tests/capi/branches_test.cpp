// kzrv_branches through the C interface: the columns as the header lays
// them out, short arrays and the counts beyond them, the layout, the
// statuses and their names, and every argument error.  The numbers
// themselves are checked against mpmath in tests/unit/branches_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capi_support.hpp"

namespace {

// Traces equilibria of one fixed parameter set while a chosen quantity moves between two values,
// and checks what the C call writes and what it returns. Most tests go through Call, which owns
// the output arrays, passes their capacities along and tests the guard cells after the call. Its
// arrays keep their contents from one call to the next, so a check for untouched output has to
// come before a call that succeeds. Tests of NULL arrays or bad capacities call kzrv_branches
// directly, since Call always supplies matching arrays.
constexpr double readme[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
// The guards are compared exactly, so they must be values that a real result would not take;
// otherwise an overrun could go unnoticed.
constexpr double guard = -12345.0;
constexpr std::int32_t guard_i = -777;

// One call's outputs, each array one guard cell longer than its capacity.
struct Call {
  std::int64_t np, nf, nb;
  std::vector<double> pv, fv, bv;
  std::vector<std::int32_t> pi, fi, bi;
  // No successful call leaves a negative count, so -1 shows that nothing has been stored yet.
  std::int64_t counts[3] = {-1, -1, -1};
  std::int32_t code = 0;

  Call(std::int64_t points, std::int64_t folds, std::int64_t branches)
      : np(points), nf(folds), nb(branches),
        pv(static_cast<std::size_t>(5 * points + 1), guard),
        fv(static_cast<std::size_t>(2 * folds + 1), guard),
        bv(static_cast<std::size_t>(2 * branches + 1), guard),
        pi(static_cast<std::size_t>(2 * points + 1), guard_i),
        fi(static_cast<std::size_t>(2 * folds + 1), guard_i),
        bi(static_cast<std::size_t>(5 * branches + 1), guard_i) {}

  // Keeps the status in code as well as returning it, and checks the guards whether or not the
  // call succeeded.
  std::int32_t operator()(const double* set, const std::int32_t* layout, std::int32_t q, double from,
                          double to, const kzrv_branch_options* o = nullptr) {
    code = kzrv_branches(set, layout, q, from, to, o, np, pv.data(), pi.data(), nf, fv.data(),
                         fi.data(), nb, bv.data(), bi.data(), counts);
    EXPECT_EQ(pv.back(), guard);
    EXPECT_EQ(pi.back(), guard_i);
    EXPECT_EQ(fv.back(), guard);
    EXPECT_EQ(fi.back(), guard_i);
    EXPECT_EQ(bv.back(), guard);
    EXPECT_EQ(bi.back(), guard_i);
    return code;
  }
};

TEST(Branches, ColumnsOfAFoldAndItsBranches) {
  // The loops below run up to counts[0], which is the full count even when the arrays are short,
  // so 4000 must stay above the number of points traced.
  Call r(4000, 8, 8);
  ASSERT_EQ(r(readme, nullptr, KZRV_MCB, -0.3, 0.3), 0);
  ASSERT_EQ(r.counts[1], 1);
  ASSERT_EQ(r.counts[2], 3);
  const std::int32_t* b = r.bi.data();
  // A branch's five integers are its status, its origin, the index of its first point, its number
  // of points and the branch it continues. Branch 0 crosses the whole range, branch 1 runs into
  // the fold, and branch 2 leads from the fold back to the start.
  EXPECT_EQ(b[0], KZRV_BRANCH_COMPLETE);
  EXPECT_EQ(b[5 * 1], KZRV_BRANCH_FOLD);
  EXPECT_EQ(b[5 * 2], KZRV_BRANCH_REACHED_START);
  EXPECT_EQ(b[5 * 2 + 4], 1);  // continues branch 1
  // The fold names the two branches that meet there, the arriving one first.
  EXPECT_EQ(r.fi[0], 1);
  EXPECT_EQ(r.fi[1], 2);
  std::int64_t total = 0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(b[5 * k + 1], KZRV_FOUND_START_SCAN);
    // Each branch must begin where the previous one stopped: the first at point 0, the next at the
    // length of the first, and so on, with no gap or shared point.
    EXPECT_EQ(b[5 * k + 2], total);  // consecutive
    total += b[5 * k + 3];
    EXPECT_EQ(r.bv[2 * k], r.pv[5 * b[5 * k + 2]]);  // theta at the first point
  }
  EXPECT_EQ(total, r.counts[0]);
  // The second double of a branch is theta at its end. The ends of the range must be hit exactly,
  // hence the comparison without a tolerance.
  EXPECT_EQ(r.bv[1], 0.3);
  EXPECT_EQ(r.bv[5], -0.3);
  EXPECT_EQ(r.bv[3], r.fv[0]);  // branch 1 ends at the fold
  for (std::int64_t i = 0; i < r.counts[0]; ++i) {
    const double* p = r.pv.data() + 5 * i;
    const std::int32_t* info = r.pi.data() + 2 * i;
    // The flag is 1 when p[4] lies between 0 and 2: 0.5 gives |1 - 0.5| = 0.5 and 1, while -0.2
    // gives 1.2 and 0. A NaN compares false and gives 0.
    EXPECT_EQ(info[1], std::fabs(1.0 - p[4]) < 1.0 ? 1 : 0);
    // Each point's pr and pa are the model's at its (theta, x).
    double set[14];
    std::memcpy(set, readme, sizeof set);
    set[KZRV_MCB] = p[0];
    EXPECT_NEAR(kzrv_pr(p[1], set, nullptr), p[2], 1e-13);
    double pr = 0.0, pa = 0.0;
    kzrv_residual(p[1], set, nullptr, &pr, &pa);
    EXPECT_NEAR(pa, p[3], 1e-6);  // the five-point method's pa
  }
}

TEST(Branches, ShortArraysGetTheFirstRecordsAndTheFullCounts) {
  // Room for 10 points, no fold and 1 branch, so all three kinds of record are cut short in the
  // same call.
  Call full(4000, 8, 8), part(10, 0, 1);
  ASSERT_EQ(full(readme, nullptr, KZRV_MCB, -0.3, 0.3), 0);
  ASSERT_EQ(part(readme, nullptr, KZRV_MCB, -0.3, 0.3), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(part.counts[k], full.counts[k]);
  for (int i = 0; i < 5 * 10; ++i) EXPECT_TRUE(capi_test::same_bits(full.pv[i], part.pv[i]));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(capi_test::same_bits(full.bv[i], part.bv[i]));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(full.bi[i], part.bi[i]);
  // Capacity 0 with NULL arrays just counts.
  std::int64_t counts[3];
  EXPECT_EQ(kzrv_branches(readme, nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 0, nullptr, nullptr, 0,
                          nullptr, nullptr, 0, nullptr, nullptr, counts),
            0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(counts[k], full.counts[k]);
}

// The quantity is named by its standard index in both calls; the layout alone tells where it sits
// in the permuted set. Results must agree bit for bit, as only the storage order differs.
TEST(Branches, TheLayoutMovesTheQuantityWithIt) {
  Call standard(4000, 8, 8), permuted(4000, 8, 8);
  double set[14];
  std::int32_t layout[14];
  reversed.permute(readme, set);
  capi_test::layout_of(reversed, layout);
  ASSERT_EQ(standard(readme, nullptr, KZRV_SVWB, -0.999, -0.9), 0);
  ASSERT_EQ(permuted(set, layout, KZRV_SVWB, -0.999, -0.9), 0);
  ASSERT_EQ(standard.counts[0], permuted.counts[0]);
  for (std::int64_t i = 0; i < 5 * standard.counts[0]; ++i)
    EXPECT_TRUE(capi_test::same_bits(standard.pv[i], permuted.pv[i]));
  EXPECT_EQ(standard.bi, permuted.bi);
}

TEST(Branches, InvalidSetsAndNoEquilibrium) {
  Call r(100, 4, 4);
  // svaa = 0.95 makes A's covariance matrix indefinite at the start.
  EXPECT_EQ(r(readme, nullptr, KZRV_SVAA, 0.95, 0.0), KZRV_BAD_NOT_PSD);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.counts[k], 0);
  EXPECT_EQ(r.pv[0], guard);
  double nan_set[14];
  std::memcpy(nan_set, readme, sizeof nan_set);
  nan_set[KZRV_MWB] = NAN;
  EXPECT_EQ(r(nan_set, nullptr, KZRV_MCB, -0.3, 0.3), KZRV_BAD_NONFINITE);
  // The NaN of the moving quantity itself is replaced by `from`.
  nan_set[KZRV_MWB] = readme[KZRV_MWB];
  nan_set[KZRV_MCB] = NAN;
  EXPECT_EQ(r(nan_set, nullptr, KZRV_MCB, -0.3, 0.3), 0);
  std::int32_t bad_layout[14];
  for (int i = 0; i < 14; ++i) bad_layout[i] = i + 1;
  bad_layout[3] = 15;
  EXPECT_EQ(r(readme, bad_layout, KZRV_MCB, -0.3, 0.3), KZRV_BAD_LAYOUT);
  // B's response underflows to 0 and A, its v without variance below its
  // threshold, never acts at weight 0: the residual is NaN everywhere in
  // doubles, no equilibrium anywhere.
  double never[14];
  std::memcpy(never, readme, sizeof never);
  never[KZRV_MCB] = 100.0;
  never[KZRV_SVVA] = never[KZRV_SVAA] = never[KZRV_SVWA] = 0.0;
  EXPECT_EQ(r(never, nullptr, KZRV_MWB, 1.0, 2.0), KZRV_BRANCHES_NO_START);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.counts[k], 0);
}

TEST(Branches, ArgumentErrors) {
  Call r(10, 2, 2);
  // Sets a marker in the first count before the call, so a refused call that still stored a count,
  // even 0, would be seen.
  auto call = [&](const double* set, std::int32_t q, double from, double to,
                  const kzrv_branch_options* o) {
    r.counts[0] = -5;
    const std::int32_t code = r(set, nullptr, q, from, to, o);
    EXPECT_EQ(r.counts[0], -5);  // nothing written
    return code;
  };
  EXPECT_EQ(call(readme, -1, 0.0, 1.0, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(readme, 14, 0.0, 1.0, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(nullptr, KZRV_MCB, 0.0, 1.0, nullptr), KZRV_ERROR_ARGUMENT);
  // Equal ends leave no direction to move in.
  EXPECT_EQ(call(readme, KZRV_MCB, 0.5, 0.5, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(readme, KZRV_MCB, NAN, 0.5, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(call(readme, KZRV_MCB, 0.0, INFINITY, nullptr), KZRV_ERROR_ARGUMENT);
  // Both ends are finite, but their distance of 2e308 overflows a double to infinity.
  EXPECT_EQ(call(readme, KZRV_MCB, -1e308, 1e308, nullptr), KZRV_ERROR_ARGUMENT);
  kzrv_branch_options o;
  kzrv_default_branch_options(&o);
  // Changes one field of a fresh copy of the defaults, so a refusal can be put down to that field
  // alone.
  auto with = [&](auto change) {
    kzrv_branch_options b = o;
    change(b);
    return call(readme, KZRV_MCB, -0.3, 0.3, &b);
  };
  // A size too small for the structure's first fields and one larger than the structure known here
  // are both refused.
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.size = 4; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.size = sizeof b + 8; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.tol = 0.0; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.tol = NAN; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.max_step = 0.0; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.max_step = 2.0; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.max_points = 0; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.grid = 0; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.scans = -1; }), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(with([](kzrv_branch_options& b) { b.scans = 65; }), KZRV_ERROR_ARGUMENT);
  // A caller built against a shorter structure: the fields past its size keep their defaults.
  kzrv_branch_options shorter = o;
  // The size ends just before max_points. The 0 stored there would be refused if it were read, as
  // shown above, so success proves that the default was used.
  shorter.size = offsetof(kzrv_branch_options, max_points);
  shorter.max_points = 0;
  // Calls r directly because the call lambda expects the counts to stay untouched, and here they
  // must be filled.
  EXPECT_EQ(r(readme, nullptr, KZRV_MCB, -0.3, 0.3, &shorter), 0);
  EXPECT_GT(r.counts[0], 0);
  // Capacities and arrays.
  std::int64_t counts[3];
  double v[10];
  std::int32_t info[10];
  EXPECT_EQ(kzrv_branches(readme, nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 0, nullptr, nullptr, 0,
                          nullptr, nullptr, 0, nullptr, nullptr, nullptr),
            KZRV_ERROR_ARGUMENT);
  // The arrays are real here, so the negative capacity is the one thing wrong.
  EXPECT_EQ(kzrv_branches(readme, nullptr, KZRV_MCB, -0.3, 0.3, nullptr, -1, v, info, 0, nullptr,
                          nullptr, 0, nullptr, nullptr, counts),
            KZRV_ERROR_ARGUMENT);
  // A capacity above 0 needs both arrays of its pair. This and the next two calls leave out one
  // array each for points, folds and branches.
  EXPECT_EQ(kzrv_branches(readme, nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 1, v, nullptr, 0,
                          nullptr, nullptr, 0, nullptr, nullptr, counts),
            KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_branches(readme, nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 0, nullptr, nullptr, 1,
                          nullptr, info, 0, nullptr, nullptr, counts),
            KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_branches(readme, nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 0, nullptr, nullptr, 0,
                          nullptr, nullptr, 1, v, nullptr, counts),
            KZRV_ERROR_ARGUMENT);
}

TEST(Branches, DefaultsAndNames) {
  kzrv_branch_options o;
  // Clears the structure first, so a default that was not written would show up as 0 and fail,
  // since every expected value is nonzero.
  std::memset(&o, 0, sizeof o);
  kzrv_default_branch_options(&o);
  EXPECT_EQ(o.size, static_cast<std::int64_t>(sizeof o));
  EXPECT_EQ(o.tol, 1e-12);
  EXPECT_EQ(o.max_step, 0.01);
  EXPECT_EQ(o.max_points, 100000);
  EXPECT_EQ(o.grid, 1000);
  EXPECT_EQ(o.scans, 8);
  // NULL must be accepted quietly; the test passes this line simply by returning.
  kzrv_default_branch_options(nullptr);
  const char* statuses[] = {"complete", "reached_start", "fold", "closed", "left_valid_region",
                            "left_unit_interval", "budget", "fold_unresolved", "stalled"};
  // Pins the numeric values 0 to 8 to these names in this order. A new status would need its name
  // added here and the first unknown value moved up from 9.
  for (int s = 0; s < 9; ++s) EXPECT_EQ(std::string(kzrv_branch_status_name(s)), statuses[s]);
  EXPECT_EQ(std::string(kzrv_branch_status_name(9)), "unknown");
  EXPECT_EQ(std::string(kzrv_branch_status_name(-1)), "unknown");
  EXPECT_EQ(std::string(kzrv_branch_origin_name(KZRV_FOUND_START_SCAN)), "start_scan");
  EXPECT_EQ(std::string(kzrv_branch_origin_name(KZRV_FOUND_INTERIOR_SCAN)), "interior_scan");
  EXPECT_EQ(std::string(kzrv_branch_origin_name(KZRV_FOUND_END_SCAN)), "end_scan");
  EXPECT_EQ(std::string(kzrv_branch_origin_name(3)), "unknown");
}

}  // namespace
