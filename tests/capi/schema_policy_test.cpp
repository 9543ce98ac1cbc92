// The one schema and the one policy that every surface reads from
// libkzrv: the fields of each table, the options a call refuses and in
// which words, the threads a call may use; the batch scan in that schema;
// the arrays and layouts a call refuses; the root finder's report.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "capi_support.hpp"
#include "tests/support/random_sets.hpp"
#include "tests/support/table_rows.hpp"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::vector<std::string> field_names(std::int32_t table, std::int32_t sensitivities) {
  std::vector<std::string> out;
  const std::int32_t n = kzrv_table_size(table, sensitivities);
  for (std::int32_t i = 0; i < n; ++i) {
    kzrv_field f;
    EXPECT_EQ(kzrv_table_field(table, i, &f), 0);
    out.emplace_back(f.name);
  }
  return out;
}

TEST(Schema, FieldsOfEachTable) {
  using V = std::vector<std::string>;
  EXPECT_EQ(field_names(KZRV_TABLE_SOLVE, 0),
            (V{"row", "x", "pr", "pa", "prior", "residual", "dr_dx", "log_pa", "log1m_pa",
               "log_pr", "log1m_pr", "status", "code", "meaning", "sign_change", "nan_at_0"}));
  EXPECT_EQ(field_names(KZRV_TABLE_EQUILIBRIA, 0),
            (V{"row", "roots", "root", "x", "pr", "pa", "prior", "residual", "dr_dx", "log_pa",
               "log1m_pa", "log_pr", "log1m_pr", "status", "code", "meaning", "nan_at_0",
               "roots_missed"}));
  EXPECT_EQ(field_names(KZRV_TABLE_CHECK, 0), (V{"row", "code", "meaning"}));
  EXPECT_EQ(kzrv_table_size(KZRV_TABLE_CHECK, 1), 3);  // a check has no sensitivities
  EXPECT_EQ(field_names(KZRV_TABLE_CERTIFIED, 0),
            (V{"row", "items", "item", "x_lower", "x_upper", "kind", "sign_lower", "sign_upper",
               "code", "meaning"}));
  EXPECT_STREQ(kzrv_item_kind_name(0), "simple");
  EXPECT_STREQ(kzrv_item_kind_name(3), "unresolved");
  EXPECT_STREQ(kzrv_item_kind_name(4), "timed_out");
  EXPECT_STREQ(kzrv_item_kind_name(5), "unknown");
  const V solve = field_names(KZRV_TABLE_SOLVE, 1);
  ASSERT_EQ(solve.size(), 16u + 42u);
  EXPECT_EQ(solve[16], "dx_dmsa");
  EXPECT_EQ(solve[16 + 13], "dx_dsvwb");
  EXPECT_EQ(solve[16 + 14], "dpr_dmsa");
  EXPECT_EQ(solve[16 + 41], "dpa_dsvwb");
  kzrv_field f;
  ASSERT_EQ(kzrv_table_field(KZRV_TABLE_SOLVE, 16 + 16, &f), 0);
  EXPECT_EQ(f.source, KZRV_SOURCE_SENSITIVITY);
  EXPECT_EQ(f.index, 16);
  ASSERT_EQ(kzrv_table_field(KZRV_TABLE_SOLVE, 11, &f), 0);  // status: the name of info[1]
  EXPECT_EQ(f.kind, KZRV_FIELD_TEXT);
  EXPECT_EQ(f.source, KZRV_SOURCE_STATUS);
  EXPECT_EQ(f.index, 1);
  EXPECT_EQ(field_names(KZRV_TABLE_FOLLOW, 0).size(), field_names(KZRV_TABLE_SOLVE, 0).size() + 2);
  {
    V follow = field_names(KZRV_TABLE_FOLLOW, 0), plain = field_names(KZRV_TABLE_SOLVE, 0);
    EXPECT_EQ(V(follow.begin(), follow.end() - 2), plain);
    EXPECT_EQ(V(follow.end() - 2, follow.end()), (V{"fold_t", "fold_x"}));
  }
  EXPECT_EQ(kzrv_table_size(KZRV_TABLE_FOLLOW, 1), kzrv_table_size(KZRV_TABLE_SOLVE, 1) + 2);
  EXPECT_EQ(field_names(KZRV_TABLE_BRANCH_POINTS, 0),
            (V{"theta", "x", "pr", "pa", "dr_dx", "branch", "stable"}));
  EXPECT_EQ(field_names(KZRV_TABLE_BRANCH_FOLDS, 0), (V{"theta", "x", "branch", "next_branch"}));
  EXPECT_EQ(field_names(KZRV_TABLE_BRANCHES, 1),
            (V{"branch", "status", "found", "theta_first", "theta_end", "first_point", "points",
               "previous"}));
  for (auto [table, i] : {std::pair{12, 0}, {-1, 0}, {KZRV_TABLE_SOLVE, -1},
                          {KZRV_TABLE_SOLVE, 58}, {KZRV_TABLE_CHECK, 3}})
    EXPECT_EQ(kzrv_table_field(table, i, &f), KZRV_ERROR_ARGUMENT) << table << " " << i;
  EXPECT_EQ(kzrv_table_field(KZRV_TABLE_SOLVE, 0, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_table_size(12, 0), -1);
}

TEST(Policy, OptionsRefusedInOneWording) {
  struct Case {
    double tol;
    std::int32_t threads, method;
    std::int64_t grid;
    int sensitivities;
    const char* problem;  // nullptr: accepted
    std::int32_t select = KZRV_SELECT_LOWEST;
  } cases[] = {
      {1e-10, 0, KZRV_METHOD_LEGACY, 1000, 0, nullptr},
      {0.0, 0, KZRV_METHOD_LEGACY, 1000, 0, nullptr},
      {1.0, 0, KZRV_METHOD_LEGACY, 1000, 0, nullptr},
      {-1.0, 0, KZRV_METHOD_LEGACY, 1000, 0, "tol must be a finite number >= 0"},
      {nan, 0, KZRV_METHOD_LEGACY, 1000, 0, "tol must be a finite number >= 0"},
      {inf, 0, KZRV_METHOD_LEGACY, 1000, 0, "tol must be a finite number >= 0"},
      {1e-10, -1, KZRV_METHOD_LEGACY, 1000, 0, "threads must be >= 0"},
      {1e-10, 0, 2, 1000, 0, "method must be legacy or refined"},
      {1e-10, 0, KZRV_METHOD_LEGACY, 0, 0, "grid must be >= 1"},
      {1e-10, 0, KZRV_METHOD_LEGACY, 1000, 1, "sensitivities need the refined method"},
      {1e-10, 0, KZRV_METHOD_REFINED, 1000, 1, nullptr},
      {1e-10, 0, KZRV_METHOD_REFINED, 1000, 0, "select must be lowest, highest, follow or bracket", 4},
      {1e-10, 0, KZRV_METHOD_REFINED, 1000, 0, "select must be lowest, highest, follow or bracket", -1},
  };
  const double set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  for (const Case& c : cases) {
    kzrv_options o;
    kzrv_default_options(&o);
    o.tol = c.tol;
    o.threads = c.threads;
    o.method = c.method;
    o.grid = c.grid;
    o.select = c.select;
    const char* p = kzrv_options_problem(&o, c.sensitivities);
    if (c.problem == nullptr) {
      EXPECT_EQ(p, nullptr) << p;
    } else {
      ASSERT_NE(p, nullptr) << c.problem;
      EXPECT_STREQ(p, c.problem);
    }
    // The calls refuse exactly what the policy refuses.
    double results[KZRV_VALUES_WIDTH], sens[42];
    std::int32_t info[4];
    const std::int32_t got =
        kzrv_solve(1, set, nullptr, &o, results, info, c.sensitivities ? sens : nullptr);
    EXPECT_EQ(got, c.problem == nullptr ? 0 : KZRV_ERROR_ARGUMENT) << c.tol;
    std::int64_t numbers[3 * 4];
    double values[KZRV_VALUES_WIDTH * 4], row_sens[42 * 4];
    std::int32_t flags[4 * 4];
    kzrv_rows rows{4, numbers, numbers + 4, numbers + 8, values, flags,
                   c.sensitivities ? row_sens : nullptr, 0, 0, 0};
    EXPECT_EQ(kzrv_equilibria_rows(1, set, nullptr, &o, 0, &rows),
              c.problem == nullptr ? 0 : KZRV_ERROR_ARGUMENT);
  }
  kzrv_options o;
  kzrv_default_options(&o);
  EXPECT_EQ(o.grid, 1000);
  o.size = 4;
  EXPECT_STREQ(kzrv_options_problem(&o, 0), "options: unknown size");
  EXPECT_EQ(kzrv_options_problem(nullptr, 0), nullptr);
  // A caller compiled before the grid existed passes a smaller size: its
  // grid is the default.
  kzrv_default_options(&o);
  o.grid = 0;
  o.size = offsetof(kzrv_options, grid);
  EXPECT_EQ(kzrv_options_problem(&o, 0), nullptr);
}

// Start sets go with select follow and with nothing else, in one wording,
// which kzrv_solve_from applies.
TEST(Policy, StartSetsOnlyWithFollow) {
  const double set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  const double x0 = 0.6;
  const struct {
    std::int32_t select;
    bool starts;
    const char* problem;
  } cases[] = {{KZRV_SELECT_FOLLOW, true, nullptr},
               {KZRV_SELECT_FOLLOW, false, "select follow needs start sets and their equilibria"},
               {KZRV_SELECT_LOWEST, true, "start sets need select follow"},
               {KZRV_SELECT_BRACKET, false, nullptr}};
  for (const auto& c : cases) {
    kzrv_options o;
    kzrv_default_options(&o);
    o.select = c.select;
    const char* p = kzrv_start_problem(&o, c.starts ? 1 : 0);
    if (c.problem == nullptr)
      EXPECT_EQ(p, nullptr) << p;
    else
      EXPECT_STREQ(p, c.problem);
    double rows[KZRV_FOLLOW_VALUES_WIDTH];
    std::int32_t info[4];
    EXPECT_EQ(kzrv_solve_from(1, set, nullptr, &o, c.starts ? set : nullptr, c.starts ? &x0 : nullptr,
                              rows, info, nullptr),
              c.problem == nullptr ? 0 : KZRV_ERROR_ARGUMENT);
  }
  // The start is the set itself: follow settles its x* there, and the row
  // is the follow table's whole: the solve's values, then no fold.
  kzrv_options o;
  kzrv_default_options(&o);
  o.select = KZRV_SELECT_FOLLOW;
  double rows[KZRV_FOLLOW_VALUES_WIDTH + 1];
  rows[KZRV_FOLLOW_VALUES_WIDTH] = -7.0;
  std::int32_t info[4];
  ASSERT_EQ(kzrv_solve_from(1, set, nullptr, &o, set, &x0, rows, info, nullptr), 0);
  EXPECT_EQ(info[1], KZRV_STATUS_ROOT);
  EXPECT_EQ(rows[KZRV_FOLLOW_VALUES_WIDTH], -7.0) << "one row of the follow table's width";
  double solved[KZRV_VALUES_WIDTH];
  std::int32_t solved_info[4];
  kzrv_default_options(&o);
  ASSERT_EQ(kzrv_solve(1, set, nullptr, &o, solved, solved_info, nullptr), 0);
  EXPECT_NEAR(rows[0], solved[0], 1e-13) << "the set's one equilibrium";
  kzrv_field f;
  for (std::int32_t i = 0; i < kzrv_table_size(KZRV_TABLE_FOLLOW, 0); ++i) {
    ASSERT_EQ(kzrv_table_field(KZRV_TABLE_FOLLOW, i, &f), 0);
    if (f.source != KZRV_SOURCE_VALUES) continue;
    if (f.index >= KZRV_VALUES_WIDTH)
      EXPECT_TRUE(std::isnan(rows[f.index])) << f.name << ": no fold";
    else
      EXPECT_NEAR(rows[f.index], solved[f.index], 1e-12 * (1.0 + std::fabs(solved[f.index]))) << f.name;
  }
  // An output over an input is refused; inputs may share memory.
  o.select = KZRV_SELECT_FOLLOW;
  double moved[14 + KZRV_FOLLOW_VALUES_WIDTH];
  std::copy(set, set + 14, moved);
  EXPECT_EQ(kzrv_solve_from(1, moved, nullptr, &o, set, &x0, moved + 13, info, nullptr),
            KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve(1, set, nullptr, &o, rows, info, nullptr), KZRV_ERROR_ARGUMENT)
      << "kzrv_solve has no start sets";
}

// Each scan's options given to the other are refused in one wording that
// names the option; threads belong to both; any other name to neither.
TEST(Policy, ScanOptionsBelongToTheirScan) {
  constexpr const char* mine = nullptr;
  const struct {
    const char* option;
    const char* by_ordinary;
    const char* by_certified;
  } cases[] = {
      {"tol", mine, "tol does not apply to the certified scan"},
      {"grid", mine, "grid does not apply to the certified scan"},
      {"method", mine, "method does not apply to the certified scan"},
      {"sensitivities", mine, "sensitivities does not apply to the certified scan"},
      {"threads", mine, mine},
      {"max_intervals", "max_intervals applies to the certified scan only", mine},
      {"max_seconds", "max_seconds applies to the certified scan only", mine},
      {"max_evaluations", "max_evaluations applies to the certified scan only", mine},
      {"select", "not an option of a scan", "not an option of a scan"},
      {"tol ", "not an option of a scan", "not an option of a scan"},
      {"", "not an option of a scan", "not an option of a scan"},
      {nullptr, "a scan's option needs its name", "a scan's option needs its name"},
  };
  for (const auto& c : cases)
    for (const std::int32_t certified : {0, 1, -3}) {
      const char* want = certified != 0 ? c.by_certified : c.by_ordinary;
      const char* got = kzrv_scan_option_problem(certified, c.option);
      if (want == nullptr)
        EXPECT_EQ(got, nullptr) << c.option << " " << certified << ": " << got;
      else
        EXPECT_STREQ(got, want) << (c.option ? c.option : "NULL") << " " << certified;
    }
}

TEST(Policy, ThreadsFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int all = CPU_COUNT(&saved);
  EXPECT_EQ(kzrv_thread_count(0), all);
  EXPECT_EQ(kzrv_thread_count(1), 1);
  EXPECT_EQ(kzrv_thread_count(1 << 30), all);
  EXPECT_EQ(kzrv_thread_count(-1), 0);
  if (all < 2) GTEST_SKIP() << "one CPU: no smaller mask to try";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  EXPECT_EQ(kzrv_thread_count(0), 2);
  EXPECT_EQ(kzrv_thread_count(8), 2);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

// The README's three-equilibrium set, an invalid set, a set whose r is NaN
// on the whole interval, and a set NaN at 0 with one root.
const double three_roots[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0,
                                1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
const double bad_corr[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0};
const double never_acts[14] = {40.0, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 3.0, 1.0, 0.0};

bool bitwise_equal(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Row j of one big call of the three sets, with its set, count and number.
struct Big {
  kzrv::table_rows::Rows rows;
  explicit Big(const std::vector<double>& sets, const kzrv_options& o, bool sens) {
    rows = kzrv::table_rows::gather(
        3, [&](std::int64_t first, kzrv_rows* r) { return kzrv_equilibria_rows(3, sets.data(), nullptr, &o, first, r); },
        64, KZRV_VALUES_WIDTH, sens);
  }
};

TEST(EquilibriaRows, OneScanPerSetInTheSchema) {
  std::vector<double> sets;
  for (const double* s : {three_roots, bad_corr, never_acts}) sets.insert(sets.end(), s, s + 14);
  for (std::int32_t method : {KZRV_METHOD_LEGACY, KZRV_METHOD_REFINED}) {
    kzrv_options o;
    kzrv_default_options(&o);
    o.method = method;
    o.tol = 1e-12;
    const kzrv::table_rows::Rows got = Big(sets, o, method == KZRV_METHOD_REFINED).rows;
    ASSERT_EQ(got.refused, 0);
    ASSERT_EQ(got.calls, 1);
    // Set 1: the three roots of the one-set scan, bit for bit, each a root;
    // sets 2 and 3 a row each.
    EXPECT_EQ(got.sets, (std::vector<std::int64_t>{0, 0, 0, 1, 2}));
    EXPECT_EQ(got.counts, (std::vector<std::int64_t>{3, 3, 3, 0, 0}));
    EXPECT_EQ(got.items, (std::vector<std::int64_t>{1, 2, 3, 0, 0}));
    double one[4 * 3 * 42];
    ASSERT_EQ(kzrv_equilibria_opt(three_roots, nullptr, &o, o.grid, 3, one, nullptr), 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(capi_test::same_bits(one[4 * k], got.values[KZRV_VALUES_WIDTH * k]));
      EXPECT_TRUE(capi_test::same_bits(one[4 * k + 3], got.values[KZRV_VALUES_WIDTH * k + 4]));
      EXPECT_EQ(got.info[4 * k + 0], KZRV_VALID);
      EXPECT_EQ(got.info[4 * k + 1], KZRV_STATUS_ROOT);
      EXPECT_EQ(got.info[4 * k + 3], 0);  // nothing missed: three crossings
    }
    EXPECT_DOUBLE_EQ(got.values[3], kzrv_prior(three_roots, nullptr));
    // Set 2: invalid, one row with its code.
    const double* v1 = got.values.data() + KZRV_VALUES_WIDTH * 3;
    const std::int32_t* f1 = got.info.data() + 4 * 3;
    EXPECT_TRUE(std::isnan(v1[0]) && std::isnan(v1[3]));
    EXPECT_EQ(f1[0], KZRV_BAD_CORR_VB_WB);
    EXPECT_EQ(f1[1], KZRV_STATUS_INVALID);
    // Set 3: r NaN everywhere: no roots, undefined.
    const std::int32_t* f2 = got.info.data() + 4 * 4;
    EXPECT_EQ(f2[0], KZRV_VALID);
    EXPECT_EQ(f2[1], KZRV_STATUS_UNDEFINED);
    EXPECT_TRUE(std::isnan(got.values[KZRV_VALUES_WIDTH * 4]));
  }
}

// Small buffers: a set with more rows than the capacity is answered with
// the rows it needs (nothing written), a call resumed from any set gives
// that set's rows, and every capacity gives the rows of one big call, bit
// for bit, on one thread or several.
TEST(EquilibriaRows, ResumableWithTinyBuffers) {
  std::vector<double> sets;
  for (const double* s : {never_acts, three_roots, bad_corr, three_roots, never_acts})
    sets.insert(sets.end(), s, s + 14);
  const std::int64_t n = 5;
  kzrv_options o;
  kzrv_default_options(&o);
  o.method = KZRV_METHOD_REFINED;
  std::int64_t numbers[3];
  double values[KZRV_VALUES_WIDTH], sens[42];
  std::int32_t info[4];
  kzrv_rows one{1, numbers, numbers + 1, numbers + 2, values, info, sens, -1, -1, -1};
  ASSERT_EQ(kzrv_equilibria_rows(n, sets.data(), nullptr, &o, 1, &one), KZRV_NEED_ROOM);
  EXPECT_EQ(one.needs, 3);
  EXPECT_EQ(one.rows, 0);
  EXPECT_EQ(one.done, 0);
  // Set 0 fits, set 1 does not: one set done.
  ASSERT_EQ(kzrv_equilibria_rows(n, sets.data(), nullptr, &o, 0, &one), 0);
  EXPECT_EQ(one.rows, 1);
  EXPECT_EQ(one.done, 1);
  EXPECT_EQ(numbers[0], 0);
  // At the end: nothing to do.
  ASSERT_EQ(kzrv_equilibria_rows(n, sets.data(), nullptr, &o, n, &one), 0);
  EXPECT_EQ(one.rows, 0);
  EXPECT_EQ(one.done, 0);

  const auto all = [&](std::int64_t capacity, std::int32_t threads) {
    kzrv_options t = o;
    t.threads = threads;
    return kzrv::table_rows::gather(
        n, [&](std::int64_t first, kzrv_rows* r) { return kzrv_equilibria_rows(n, sets.data(), nullptr, &t, first, r); },
        capacity, KZRV_VALUES_WIDTH, true);
  };
  const kzrv::table_rows::Rows big = all(1000, 1);
  ASSERT_EQ(big.calls, 1);
  EXPECT_EQ(big.sets, (std::vector<std::int64_t>{0, 1, 1, 1, 2, 3, 3, 3, 4}));
  // Resumed from set 3 alone: the rows of sets 3 and 4, as the big call gave them.
  std::int64_t tail_numbers[3 * 16];
  double tail_values[KZRV_VALUES_WIDTH * 16], tail_sens[42 * 16];
  std::int32_t tail_info[4 * 16];
  kzrv_rows tail{16, tail_numbers, tail_numbers + 16, tail_numbers + 32, tail_values, tail_info, tail_sens, 0, 0, 0};
  ASSERT_EQ(kzrv_equilibria_rows(n, sets.data(), nullptr, &o, 3, &tail), 0);
  ASSERT_EQ(tail.rows, 4);
  EXPECT_EQ(tail.done, 2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(tail_numbers[k], big.sets[5 + k]);
    EXPECT_EQ(tail_numbers[32 + k], big.items[5 + k]);
    EXPECT_TRUE(capi_test::same_bits(big.values[KZRV_VALUES_WIDTH * (5 + k)], tail_values[KZRV_VALUES_WIDTH * k]));
  }
  for (std::int64_t capacity : {0, 1, 2, 3, 4, 7})
    for (std::int32_t threads : {1, 4}) {
      const kzrv::table_rows::Rows got = all(capacity, threads);
      EXPECT_EQ(got.refused, 0);
      EXPECT_GT(got.calls, 1);
      EXPECT_EQ(got.sets, big.sets) << capacity;
      EXPECT_EQ(got.counts, big.counts);
      EXPECT_EQ(got.items, big.items);
      EXPECT_EQ(got.info, big.info);
      EXPECT_TRUE(bitwise_equal(got.values, big.values)) << capacity;
      EXPECT_TRUE(bitwise_equal(got.sensitivities, big.sensitivities)) << capacity;
    }
}

TEST(EquilibriaRows, ArgumentsRefused) {
  std::int64_t numbers[3];
  double values[KZRV_VALUES_WIDTH], sens[42];
  std::int32_t info[4];
  const kzrv_rows good{1, numbers, numbers + 1, numbers + 2, values, info, nullptr, 0, 0, 0};
  struct Case {
    const char* what;
    std::int64_t n, first;
    bool psets;
    kzrv_rows rows;
  };
  kzrv_rows no_sets = good, negative = good, overlapping = good, with_sens = good, huge = good;
  no_sets.sets = nullptr;
  negative.capacity = -1;
  overlapping.items = numbers + 1;
  with_sens.sensitivities = sens;  // the legacy method has none
  huge.capacity = INT64_MAX / 8;
  const Case cases[] = {{"n < 0", -1, 0, true, good},
                        {"first > n", 1, 2, true, good},
                        {"first < 0", 1, -1, true, good},
                        {"NULL psets", 1, 0, false, good},
                        {"NULL sets", 1, 0, true, no_sets},
                        {"capacity < 0", 1, 0, true, negative},
                        {"counts and items overlap", 1, 0, true, overlapping},
                        {"sensitivities without the refined method", 1, 0, true, with_sens},
                        {"capacity beyond memory", 1, 0, true, huge}};
  kzrv_options legacy;
  kzrv_default_options(&legacy);
  legacy.method = KZRV_METHOD_LEGACY;
  for (const Case& c : cases) {
    kzrv_rows r = c.rows;
    EXPECT_EQ(kzrv_equilibria_rows(c.n, c.psets ? three_roots : nullptr, nullptr, &legacy, c.first, &r),
              KZRV_ERROR_ARGUMENT)
        << c.what;
  }
  EXPECT_EQ(kzrv_equilibria_rows(1, three_roots, nullptr, nullptr, 0, nullptr), KZRV_ERROR_ARGUMENT);
  // The rows overlapping the sets they are written from.
  double sets[14 + KZRV_VALUES_WIDTH];
  std::copy(three_roots, three_roots + 14, sets);
  kzrv_rows into = good;
  into.values = sets + 10;
  EXPECT_EQ(kzrv_equilibria_rows(1, sets, nullptr, nullptr, 0, &into), KZRV_ERROR_ARGUMENT);
  kzrv_rows none{};
  EXPECT_EQ(kzrv_equilibria_rows(0, nullptr, nullptr, nullptr, 0, &none), 0);
}

// The outputs are written while the sets are read: an overlap is refused,
// whatever the number of threads.
TEST(Arrays, OutputsOverlappingTheSetsAreRefused) {
  std::vector<double> sets = kzrv::sets::random_valid_sets(64, 3);
  std::vector<double> copy = sets;
  std::vector<std::int32_t> info(4 * 64);
  EXPECT_EQ(kzrv_solve(64, sets.data(), nullptr, nullptr, sets.data(), info.data(), nullptr),
            KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve(64, sets.data(), nullptr, nullptr, sets.data() + 13 * 64, info.data(), nullptr),
            KZRV_ERROR_ARGUMENT);
  std::vector<std::int32_t> flags(3 * 64);
  EXPECT_EQ(kzrv_solve_batch(64, sets.data(), nullptr, 1e-10, 4, sets.data() + 1, flags.data()),
            KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(sets, copy);  // nothing written
  // Adjacent, not overlapping: accepted.
  std::vector<double> both(14 * 64 + KZRV_VALUES_WIDTH * 64);
  std::copy(sets.begin(), sets.end(), both.begin());
  EXPECT_EQ(kzrv_solve(64, both.data(), nullptr, nullptr, both.data() + 14 * 64, info.data(), nullptr), 0);
}

TEST(Layout, RepeatedPositionsAreABadLayout) {
  const double set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  std::int32_t ones[14];
  for (std::int32_t& p : ones) p = 1;
  EXPECT_EQ(kzrv_validate(set, ones), KZRV_BAD_LAYOUT);
  std::int32_t swapped[14];
  for (int i = 0; i < 14; ++i) swapped[i] = i + 1;
  swapped[3] = 3;  // two quantities at position 3, none at 4
  EXPECT_EQ(kzrv_validate(set, swapped), KZRV_BAD_LAYOUT);
  double results[KZRV_VALUES_WIDTH];
  std::int32_t info[4];
  ASSERT_EQ(kzrv_solve(1, set, ones, nullptr, results, info, nullptr), 0);
  EXPECT_EQ(info[0], KZRV_BAD_LAYOUT);
  EXPECT_EQ(info[1], KZRV_STATUS_INVALID);
}

TEST(Solve, ResidualNaNOnTheWholeIntervalIsUndefined) {
  // pa underflows to 0 at every belief: msa far above every value of v_A
  // (1e308, or 40 with B's w far out).
  const double huge[14] = {1e308, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  for (const double* set : {huge, never_acts})
    for (std::int32_t method : {KZRV_METHOD_LEGACY, KZRV_METHOD_REFINED}) {
      kzrv_options o;
      kzrv_default_options(&o);
      o.method = method;
      double results[KZRV_VALUES_WIDTH];
      std::int32_t info[4];
      ASSERT_EQ(kzrv_solve(1, set, nullptr, &o, results, info, nullptr), 0);
      EXPECT_EQ(info[0], KZRV_VALID);
      EXPECT_EQ(info[1], KZRV_STATUS_UNDEFINED) << set[0] << " method " << method;
      EXPECT_TRUE(std::isnan(results[0]));
      EXPECT_FALSE(std::isnan(results[3]));  // the prior is still the prior
    }
}

double log_of(double x, void*) { return std::log(x); }
double step_at_half(double x, void*) { return x < 0.5 ? -inf : inf; }
double positive(double x, void*) { return 1.0 + x * x; }
double counted(double x, void* calls) {
  ++*static_cast<int*>(calls);
  return x - 0.3;
}

TEST(FindRoot, ReportsWhatItFound) {
  kzrv_root_result r;
  ASSERT_EQ(kzrv_find_root(log_of, nullptr, 0.0, 10.0, 1e-12, 1e-12, &r), 0);
  EXPECT_NEAR(r.x, 1.0, 1e-11);  // f is -inf at the lower end
  EXPECT_EQ(r.sign_change, 1);
  EXPECT_EQ(r.converged, 1);
  ASSERT_EQ(kzrv_find_root(step_at_half, nullptr, 0.0, 1.0, 1e-12, 1e-12, &r), 0);
  EXPECT_NEAR(r.x, 0.5, 1e-11);
  ASSERT_EQ(kzrv_find_root(positive, nullptr, -1.0, 2.0, 1e-12, 1e-12, &r), 0);
  EXPECT_EQ(r.sign_change, 0);
  EXPECT_EQ(r.converged, 0);
  EXPECT_EQ(r.x, kzrv_zeroin(positive, nullptr, -1.0, 2.0, 1e-12, 1e-12));
  EXPECT_EQ(r.evaluations, 2);
  int calls = 0;
  ASSERT_EQ(kzrv_find_root(counted, &calls, 0.0, 1.0, 1e-10, 1e-10, &r), 0);
  EXPECT_EQ(r.evaluations, calls);
  EXPECT_EQ(r.x, kzrv_zeroin(counted, &calls, 0.0, 1.0, 1e-10, 1e-10));
  EXPECT_EQ(r.fx, r.x - 0.3);
}

// Arguments refused before f is called and with nothing written: no
// function, no result, and ends that leave no bracket to halve (on which
// the iteration would stop at an end as if it had converged).
TEST(FindRoot, ArgumentsRefused) {
  struct Case {
    kzrv_function f;
    double ax, bx;
    bool result;
  } cases[] = {
      {nullptr, 0.0, 1.0, true}, {counted, 0.0, 1.0, false}, {counted, -inf, 1.0, true},
      {counted, 0.0, inf, true}, {counted, -inf, inf, true}, {counted, inf, inf, true},
      {counted, nan, 1.0, true}, {counted, 0.0, -nan, true},
  };
  for (const Case& c : cases) {
    kzrv_root_result r{-1.0, -1.0, -1, -1, -1};
    int calls = 0;
    EXPECT_EQ(kzrv_find_root(c.f, &calls, c.ax, c.bx, 1e-10, 1e-10, c.result ? &r : nullptr),
              KZRV_ERROR_ARGUMENT)
        << c.ax << " " << c.bx;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.evaluations, -1);
  }
  // The largest finite ends are a bracket.
  kzrv_root_result r;
  int calls = 0;
  ASSERT_EQ(kzrv_find_root(counted, &calls, -DBL_MAX, DBL_MAX, 1e-10, 1e-10, &r), 0);
  EXPECT_EQ(r.converged, 1);
  EXPECT_NEAR(r.x, 0.3, 1e-9);
}

}  // namespace

namespace {

// The refined residual through the C interface is the one the refined
// solve brings to 0: at its x* it is within the solve's tolerance of 0,
// with the slope of the sensitivities.
TEST(RefinedResidual, ZeroAtTheRefinedRoot) {
  kzrv_options o;
  kzrv_default_options(&o);
  o.method = KZRV_METHOD_REFINED;
  o.tol = 1e-14;
  const std::vector<double> sets = kzrv::sets::random_valid_sets(200, 31);
  std::vector<double> results(KZRV_VALUES_WIDTH * 200);
  std::vector<std::int32_t> info(4 * 200);
  ASSERT_EQ(kzrv_solve(200, sets.data(), nullptr, &o, results.data(), info.data(), nullptr), 0);
  for (int j = 0; j < 200; ++j) {
    if (info[4 * j + 1] != KZRV_STATUS_ROOT) continue;
    double pr, pa, slope;
    const double r = kzrv_residual_refined(results[KZRV_VALUES_WIDTH * j], sets.data() + 14 * j, nullptr, &pr, &pa, &slope);
    EXPECT_TRUE(capi_test::same_bits(r, results[KZRV_VALUES_WIDTH * j + 4])) << j;
    EXPECT_TRUE(capi_test::same_bits(pa, results[KZRV_VALUES_WIDTH * j + 2])) << j;
    EXPECT_TRUE(std::isfinite(slope)) << j;
    // The five-point residual differs from it by the method's error only,
    // ~1e-7 in the joint probabilities over pa in the posterior.
    EXPECT_NEAR(kzrv_residual(results[KZRV_VALUES_WIDTH * j], sets.data() + 14 * j, nullptr, nullptr, nullptr), r,
                1e-6 / std::fmin(1.0, pa));
  }
}

}  // namespace
