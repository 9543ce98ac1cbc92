// kzrv_solve, the per-set solve: the rows of kzrv_solve_batch with a
// status, non-finite sets marked invalid on their own, options read up to
// their stated size, the names of codes and statuses, and the bound on
// the threads a batch starts.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "capi_support.hpp"

namespace {

using capi_test::same_bits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Solved {
  std::vector<double> results;
  std::vector<std::int32_t> info;
};

Solved solve(const std::vector<double>& sets, const kzrv_options* o) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  Solved s{std::vector<double>(KZRV_VALUES_WIDTH * n, -7.0), std::vector<std::int32_t>(4 * n, -77)};
  EXPECT_EQ(kzrv_solve(n, sets.data(), nullptr, o, s.results.data(), s.info.data(), nullptr), 0);
  return s;
}

// The options under which kzrv_solve is lib_kZRV's batch solve.
kzrv_options legacy_bracket() {
  kzrv_options o;
  kzrv_default_options(&o);
  o.method = KZRV_METHOD_LEGACY;
  o.select = KZRV_SELECT_BRACKET;
  return o;
}

// The batch writes no status and skips what only the status needs; its
// values and flags are still those of the solve, on seeded sets with a
// root (NaN at belief 0 among them) and on sets without one: r NaN on the
// whole interval (undefined), a value that is no number, a correlation
// outside [-1, 1].
TEST(Solve, RowsAreThoseOfTheBatchWithAStatus) {
  constexpr std::int64_t seeded = 4000;
  std::vector<double> sets = kzrv::sets::RandomSets(41).table(seeded);
  const double others[][14] = {
      {1e308, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
      {0.1, 0.2, 0.0, 0.3, nan, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
      {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0}};
  for (const auto& set : others) sets.insert(sets.end(), set, set + 14);
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  std::vector<double> results(5 * n);
  std::vector<std::int32_t> flags(3 * n);
  ASSERT_EQ(kzrv_solve_batch(n, sets.data(), nullptr, 1e-10, 3, results.data(), flags.data()), 0);
  const kzrv_options legacy = legacy_bracket();
  const Solved s = solve(sets, &legacy);
  EXPECT_EQ(s.info[4 * seeded + 1], KZRV_STATUS_UNDEFINED);
  EXPECT_EQ(s.info[4 * (seeded + 1)], -9);
  EXPECT_EQ(s.info[4 * (seeded + 2)], -6);
  std::size_t roots = 0;
  for (std::int64_t j = 0; j < n; ++j) {
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(same_bits(results[5 * j + i], s.results[KZRV_VALUES_WIDTH * j + i]));
    ASSERT_EQ(s.info[4 * j], flags[3 * j]);
    ASSERT_EQ(s.info[4 * j + 2], flags[3 * j + 1]);
    ASSERT_EQ(s.info[4 * j + 3], flags[3 * j + 2]);
    // A root the five-point method cannot establish where A rarely acts.
    const std::int32_t status = s.info[4 * j + 1];
    roots += status == KZRV_STATUS_ROOT;
    if (status == KZRV_STATUS_UNVERIFIED) {
      ++roots;
      EXPECT_GT(1.5e-7 / s.results[KZRV_VALUES_WIDTH * j + 2], 1e-4) << j;
    }
  }
  // Every seeded set has a root on (0, 1], and the solve finds it.
  EXPECT_EQ(roots, static_cast<std::size_t>(seeded));
}

TEST(Solve, NonFiniteSetsAreInvalidOnTheirOwn) {
  const double good[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  std::vector<double> sets(good, good + 14);
  for (double bad : {nan, inf, -inf}) {
    for (int q : {KZRV_MSA, KZRV_SVVA, KZRV_SVWB}) {
      double s[14];
      std::copy(good, good + 14, s);
      s[q] = bad;
      sets.insert(sets.end(), s, s + 14);
    }
  }
  sets.insert(sets.end(), 14, nan);
  sets.insert(sets.end(), good, good + 14);
  const Solved s = solve(sets, nullptr);
  const std::size_t n = sets.size() / 14;
  for (std::size_t j = 0; j < n; ++j) {
    const bool valid = j == 0 || j == n - 1;
    const std::int32_t* info = &s.info[4 * j];
    EXPECT_EQ(info[0], valid ? KZRV_VALID : KZRV_BAD_NONFINITE) << j;
    EXPECT_EQ(info[1], valid ? KZRV_STATUS_ROOT : KZRV_STATUS_INVALID) << j;
    EXPECT_EQ(kzrv_validate(&sets[14 * j], nullptr), info[0]) << j;
    if (!valid) {
      EXPECT_EQ(info[2], 0);
      EXPECT_EQ(info[3], 0);
      for (int i = 0; i < KZRV_VALUES_WIDTH; ++i)
        EXPECT_TRUE(std::isnan(s.results[KZRV_VALUES_WIDTH * j + i])) << j;
    }
  }
  for (int i = 0; i < KZRV_VALUES_WIDTH; ++i)
    EXPECT_TRUE(same_bits(s.results[i], s.results[KZRV_VALUES_WIDTH * (n - 1) + i]));
  // A bad layout is named before the values it would read.
  std::int32_t layout[14];
  for (int i = 0; i < 14; ++i) layout[i] = i + 1;
  layout[KZRV_MWB] = 15;
  EXPECT_EQ(kzrv_validate(&sets[14], layout), KZRV_BAD_LAYOUT);
}

TEST(Solve, OptionsUpToTheirSize) {
  const std::vector<double> sets = kzrv::sets::RandomSets(43).table(300);
  const Solved defaults = solve(sets, nullptr);
  kzrv_options o;
  std::memset(&o, 0x5a, sizeof o);
  kzrv_default_options(&o);
  EXPECT_EQ(o.size, static_cast<std::int64_t>(sizeof o));
  EXPECT_EQ(o.tol, 1e-10);
  EXPECT_EQ(o.threads, 0);
  EXPECT_EQ(o.method, KZRV_METHOD_REFINED);
  EXPECT_EQ(o.grid, 1000);
  EXPECT_EQ(o.select, KZRV_SELECT_LOWEST);
  EXPECT_EQ(solve(sets, &o).results, defaults.results);

  // A caller that knows only the size and the tolerance: the fields beyond
  // its size are not read, whatever the bytes there.
  kzrv_options loose_full;
  kzrv_default_options(&loose_full);
  loose_full.tol = 1e-4;
  const Solved expected = solve(sets, &loose_full);
  o.tol = 1e-4;
  o.threads = -5;
  o.method = 77;
  o.grid = -3;
  o.select = 55;
  o.size = offsetof(kzrv_options, threads);
  const Solved loose = solve(sets, &o);
  for (std::size_t i = 0; i < loose.results.size(); ++i)
    ASSERT_TRUE(same_bits(expected.results[i], loose.results[i]));
  // A caller built before the selection: select keeps its default.
  kzrv_default_options(&o);
  o.select = 55;
  o.size = offsetof(kzrv_options, select);
  EXPECT_EQ(solve(sets, &o).results, defaults.results);

  // Sizes and values that cannot be honoured are argument errors, and
  // nothing is written then.
  struct Bad {
    std::int64_t size;
    std::int32_t threads, method, select;
  } bad[] = {{0, 0, 0, 0},          {4, 0, 0, 0},          {static_cast<std::int64_t>(sizeof o) + 8, 0, 0, 0},
             {-1, 0, 0, 0},         {sizeof o, -1, 0, 0},  {sizeof o, 0, 99, 0},
             {sizeof o, 0, 1, -1},  {sizeof o, 0, 1, 4},   {sizeof o, 0, 1, KZRV_SELECT_FOLLOW}};
  for (const Bad& b : bad) {
    kzrv_default_options(&o);
    o.size = b.size;
    o.threads = b.threads;
    o.method = b.method;
    o.select = b.select;
    double r[KZRV_VALUES_WIDTH] = {-7, -7, -7, -7, -7, -7};
    std::int32_t info[4] = {-77, -77, -77, -77};
    EXPECT_EQ(kzrv_solve(1, sets.data(), nullptr, &o, r, info, nullptr), KZRV_ERROR_ARGUMENT)
        << b.size << " " << b.threads << " " << b.method;
    EXPECT_EQ(r[0], -7.0);
    EXPECT_EQ(info[0], -77);
  }
  double r[KZRV_VALUES_WIDTH], sens[42];
  std::int32_t info[4];
  const kzrv_options legacy = legacy_bracket();
  EXPECT_EQ(kzrv_solve(1, sets.data(), nullptr, &legacy, r, info, sens), KZRV_ERROR_ARGUMENT)
      << "the legacy method has no sensitivities";
  EXPECT_EQ(kzrv_solve(-1, sets.data(), nullptr, nullptr, r, info, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve(1, nullptr, nullptr, nullptr, r, info, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve(1, sets.data(), nullptr, nullptr, nullptr, info, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve(1, sets.data(), nullptr, nullptr, r, nullptr, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(Solve, NamesOfQuantitiesCodesAndStatuses) {
  const char* quantities[] = {"msa", "mva", "maa", "mwa", "svva", "svaa", "svwa",
                              "sawa", "swwa", "mcb", "mvb", "mwb", "svvb", "svwb"};
  for (std::int32_t q = 0; q < KZRV_NQUANTITIES; ++q)
    EXPECT_STREQ(kzrv_quantity_name(q), quantities[q]);
  EXPECT_EQ(kzrv_quantity_name(-1), nullptr);
  EXPECT_EQ(kzrv_quantity_name(KZRV_NQUANTITIES), nullptr);

  EXPECT_STREQ(kzrv_code_meaning(KZRV_VALID), "admissible");
  EXPECT_STREQ(kzrv_code_meaning(KZRV_BAD_NONFINITE), "a value is not a finite number");
  std::vector<std::string> seen;
  for (std::int32_t code = -9; code <= 1; ++code) {
    if (code == 0) continue;
    const std::string m = kzrv_code_meaning(code);
    EXPECT_NE(m, "unknown code") << code;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), m), 0) << "one meaning per code: " << m;
    seen.push_back(m);
  }
  for (std::int32_t code : {0, 2, -10, -100, std::numeric_limits<std::int32_t>::min()})
    EXPECT_STREQ(kzrv_code_meaning(code), "unknown code") << code;

  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_INVALID), "invalid");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_ROOT), "root");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_END), "end");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_JUMP), "jump");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_FLAT), "flat");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_UNDEFINED), "undefined");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_UNVERIFIED), "unverified");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_UNESTABLISHED), "unestablished");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_FOLD), "fold");
  EXPECT_STREQ(kzrv_status_name(KZRV_STATUS_LOST), "lost");
  for (std::int32_t s : {-1, 10, 1000}) EXPECT_STREQ(kzrv_status_name(s), "unknown") << s;
  const char* selections[] = {"lowest", "highest", "follow", "bracket"};
  for (std::int32_t s = 0; s < 4; ++s) EXPECT_STREQ(kzrv_selection_name(s), selections[s]);
  EXPECT_EQ(kzrv_selection_name(4), nullptr);
  EXPECT_EQ(kzrv_selection_name(-1), nullptr);
  EXPECT_STREQ(kzrv_method_name(KZRV_METHOD_LEGACY), "legacy");
  EXPECT_STREQ(kzrv_method_name(KZRV_METHOD_REFINED), "refined");
  EXPECT_EQ(kzrv_method_name(2), nullptr);
}

// Degenerate sets (A's v and w without variance) whose residual is a step:
// the bracket closes on the step and the status says jump; the solve
// still reports the point and its residual.
TEST(Solve, DegenerateSetsReportAJump) {
  // msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
  const std::vector<double> sets = {
      0.11,  0.47,  -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35,
      -0.53, -0.69, 0.9,   0.57,  1e-300, 0, 0, 0, 1e-300, 0.13,  -0.75, 0.1,  0.91, -0.81};
  const Solved s = solve(sets, nullptr);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(s.info[4 * j], KZRV_VALID);
    EXPECT_EQ(s.info[4 * j + 1], KZRV_STATUS_JUMP) << j;
    EXPECT_EQ(s.info[4 * j + 2], 1) << j;
    EXPECT_GT(std::fabs(s.results[KZRV_VALUES_WIDTH * j + 4]), 0.1) << j;
  }
}

std::int64_t threads_of_this_process() {
  std::int64_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// However many threads a caller asks for, a batch starts no more than the
// cores (and no more than its chunks of work).
TEST(Solve, ThreadsBoundedByCores) {
  if (threads_of_this_process() == 0) GTEST_SKIP() << "no /proc/self/task";
  const std::vector<double> sets = kzrv::sets::RandomSets(47).table(100000);
  std::vector<double> results(5 * 100000);
  std::vector<std::int32_t> flags(3 * 100000);
  const std::int64_t before = threads_of_this_process();
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> most{0};
  std::thread watch([&] {
    while (!done.load()) {
      most = std::max<std::int64_t>(most.load(), threads_of_this_process());
      std::this_thread::yield();
    }
  });
  const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  ASSERT_EQ(kzrv_solve_batch(100000, sets.data(), nullptr, 1e-10,
                             std::numeric_limits<std::int32_t>::max(), results.data(),
                             flags.data()),
            0);
  done = true;
  watch.join();
  // The batch's workers, the calling thread among them, and the watcher.
  EXPECT_LE(most.load(), before + 1 + cores - 1);
  // A batch of three sets has at most three chunks of work.
  EXPECT_EQ(kzrv_solve_batch(3, sets.data(), nullptr, 1e-10, 1000, results.data(), flags.data()), 0);
}

}  // namespace
