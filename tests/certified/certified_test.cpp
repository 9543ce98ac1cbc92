// libkzrv_certified against the high-precision model and against the
// refined scan of the core.
//
// The table (tests/reference/certified_table.inc, gen_certified.py) holds
// the exact roots and jumps of sets that no grid of doubles separates: a
// root at 5.7e-9 and one within 1e-11 of 1, roots at 1.9e-17 and 4.4e-21, a
// tangent pair 7e-10 apart around a maximum of r of 2.5e-18, r(0) = 0 by the
// rule at belief 0 (a smooth party A with w constant), A never acting at
// belief 0, three roots of a steep response, party B's v without
// variance, a far response, a jump of a party A without variance of v and
// w, and r(0) = 0 for such a party A.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kzrv_certified.h"
#include "support/table_rows.hpp"
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "support/certified_table.hpp"
#include "support/random_sets.hpp"

namespace {

using TableItem = kzrv::tables::CertifiedItem;
using TableCase = kzrv::tables::CertifiedCase;
constexpr const auto& cases = kzrv::tables::certified_cases;

struct Item {
  double lo, hi;
  std::int32_t kind, sign_lo, sign_hi, code;
};

// The rows of the sets through the resumable row call, `capacity` rows a call.
kzrv::table_rows::Rows certified_rows(const std::vector<double>& sets, const kzrv_certified_options& o,
                                      std::int64_t capacity = 64, const std::int32_t* layout = nullptr) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  return kzrv::table_rows::gather(
      n, [&](std::int64_t first, kzrv_rows* r) { return kzrv_certified_rows(n, sets.data(), layout, &o, first, r); },
      capacity, KZRV_CERTIFIED_BOUNDS_WIDTH, false);
}

// The items of each set.
struct Limits {
  std::int64_t intervals = 4000, evaluations = 4000000;
  double seconds = 0.0;
};

std::vector<std::vector<Item>> scan(const std::vector<double>& sets, std::int32_t threads = 1,
                                    Limits limits = {}) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  kzrv_certified_options o;
  kzrv_certified_default_options(&o);
  o.threads = threads;
  o.max_intervals = limits.intervals;
  o.max_evaluations = limits.evaluations;
  o.max_seconds = limits.seconds;
  const kzrv::table_rows::Rows rows = certified_rows(sets, o);
  EXPECT_EQ(rows.refused, 0);
  std::vector<std::vector<Item>> out(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k < rows.sets.size(); ++k) {
    if (rows.items[k] == 0) continue;
    out[static_cast<std::size_t>(rows.sets[k])].push_back(
        Item{rows.values[2 * k], rows.values[2 * k + 1], rows.info[4 * k], rows.info[4 * k + 1],
             rows.info[4 * k + 2], rows.info[4 * k + 3]});
  }
  return out;
}

// What every answer promises: items in order, disjoint, inside [0, 1]; a
// simple item of width <= 1e-12 with the signs at its ends proven opposite.
void expect_well_formed(const std::vector<Item>& items) {
  double last = -1.0;
  for (const Item& it : items) {
    EXPECT_LE(0.0, it.lo);
    EXPECT_LE(it.lo, it.hi);
    EXPECT_LE(it.hi, 1.0);
    EXPECT_LT(last, it.lo + (it.kind == KZRV_CERTIFIED_AT_ZERO ? 1.0 : 0.0));
    EXPECT_EQ(it.code, 1);
    last = it.hi;
    if (it.kind == KZRV_CERTIFIED_SIMPLE) {
      EXPECT_LE(it.hi - it.lo, 1e-12);
      EXPECT_TRUE((it.sign_lo == -1 && it.sign_hi == 1) || (it.sign_lo == 1 && it.sign_hi == -1))
          << it.lo << " " << it.sign_lo << " " << it.sign_hi;
    }
  }
}

TEST(CertifiedScan, HoldsEveryExactRootAndJumpOfTheTable) {
  std::vector<double> sets;
  for (const TableCase& c : cases) sets.insert(sets.end(), c.set, c.set + 14);
  const auto found = scan(sets);
  for (std::size_t j = 0; j < std::size(cases); ++j) {
    SCOPED_TRACE(j);
    const std::vector<Item>& items = found[j];
    expect_well_formed(items);
    ASSERT_EQ(static_cast<int>(items.size()), cases[j].count);
    for (int i = 0; i < cases[j].count; ++i) {
      const TableItem& want = cases[j].items[i];
      const Item& got = items[static_cast<std::size_t>(i)];
      const int kind = want.kind == 0   ? KZRV_CERTIFIED_SIMPLE
                       : want.kind == 1 ? KZRV_CERTIFIED_AT_ZERO
                                        : KZRV_CERTIFIED_JUMP;
      EXPECT_EQ(got.kind, kind) << i;
      // The exact point lies in [below, above]; the item must meet it.
      EXPECT_LE(got.lo, want.above) << i;
      EXPECT_GE(got.hi, want.below) << i;
      if (kind == KZRV_CERTIFIED_JUMP) {
        EXPECT_LE(got.hi - got.lo, 5e-12);
      }
    }
  }
}

// On seeded sets (one root a set, mostly) the certified count equals the
// refined scan's where the certified scan resolves everything, and each
// refined root lies in or next to a simple item.
TEST(CertifiedScan, AgreesWithTheRefinedScanOnSeededSets) {
  const std::size_t n = 60;
  const std::vector<double> sets = kzrv::sets::random_valid_sets(n, 7);
  const auto found = scan(sets, 0);
  int compared = 0;
  for (std::size_t j = 0; j < n; ++j) {
    SCOPED_TRACE(j);
    expect_well_formed(found[j]);
    bool resolved = true;
    for (const Item& it : found[j]) resolved = resolved && it.kind != KZRV_CERTIFIED_UNRESOLVED;
    if (!resolved) continue;
    ++compared;
    double roots[4 * 16];
    const kzrv::Params p = kzrv::resolve(&sets[14 * j], kzrv::Layout::standard());
    const std::int64_t count = kzrv::find_equilibria_refined(p, 1e-12, 1000, roots, 16, nullptr);
    ASSERT_EQ(count, static_cast<std::int64_t>(found[j].size()));
    for (std::int64_t i = 0; i < count; ++i) {
      const Item& it = found[j][static_cast<std::size_t>(i)];
      EXPECT_LE(it.lo - 1e-9, roots[4 * i]);
      EXPECT_GE(it.hi + 1e-9, roots[4 * i]);
    }
  }
  EXPECT_GT(compared, static_cast<int>(n) * 9 / 10);
}

// Past its budget the scan drops nothing: what the work budget leaves is
// unresolved, what a time limit leaves is timed_out (not unresolved), and
// every exact root of the table still lies in an item.  The tangent pair,
// whose roots 7.4e-10 apart only the ball arithmetic separates: the
// evaluations it counts bind there.
TEST(CertifiedScan, ABudgetLeavesOpenIntervalsNotGaps) {
  const TableCase& pair = cases[3];
  std::vector<double> sets(pair.set, pair.set + 14);
  struct Case {
    Limits limits;
    std::int32_t kind;  // of what is left
  };
  const Case budgets[] = {{{1, 4000000}, KZRV_CERTIFIED_UNRESOLVED},
                          {{5, 4000000}, KZRV_CERTIFIED_UNRESOLVED},
                          {{30, 4000000}, KZRV_CERTIFIED_UNRESOLVED},
                          {{4000, 50}, KZRV_CERTIFIED_UNRESOLVED},
                          {{4000, 3000}, KZRV_CERTIFIED_UNRESOLVED},
                          {{4000, 4000000, 1e-9}, KZRV_CERTIFIED_TIMED_OUT}};
  for (const Case& c : budgets) {
    SCOPED_TRACE(testing::Message() << c.limits.intervals << " " << c.limits.evaluations << " "
                                    << c.limits.seconds);
    const std::vector<Item> items = scan(sets, 1, c.limits)[0];
    bool open = false;
    for (const Item& it : items) {
      open = open || it.kind == c.kind;
      if (c.kind == KZRV_CERTIFIED_TIMED_OUT) {
        EXPECT_NE(it.kind, KZRV_CERTIFIED_UNRESOLVED);
      }
    }
    EXPECT_TRUE(open);
    for (int i = 0; i < pair.count; ++i) {
      const TableItem& want = pair.items[i];
      bool held = false;
      for (const Item& it : items) held = held || (it.lo <= want.above && it.hi >= want.below);
      EXPECT_TRUE(held) << i;
    }
  }
}

bool same_items(const std::vector<std::vector<Item>>& x, const std::vector<std::vector<Item>>& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (x[j].size() != y[j].size()) return false;
    for (std::size_t i = 0; i < x[j].size(); ++i) {
      const Item &a = x[j][i], &b = y[j][i];
      if (a.lo != b.lo || a.hi != b.hi || a.kind != b.kind || a.sign_lo != b.sign_lo ||
          a.sign_hi != b.sign_hi)
        return false;
    }
  }
  return true;
}

// The default budget is work, not time: with every core kept busy by other
// processes the items are those of the quiet machine, bit for bit, run after
// run.
TEST(CertifiedScan, ALoadedMachineGivesTheSameItems) {
  std::vector<double> sets;
  for (const TableCase& c : cases) sets.insert(sets.end(), c.set, c.set + 14);
  const std::vector<double> seeded = kzrv::sets::random_valid_sets(40, 3);
  sets.insert(sets.end(), seeded.begin(), seeded.end());
  const auto quiet = scan(sets, 0);
  std::vector<pid_t> busy;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned c = 0; c < cores; ++c) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (;;) asm volatile("");  // spins until killed
    }
    if (pid > 0) busy.push_back(pid);
  }
  const auto first = scan(sets, 0), second = scan(sets, 0);
  for (pid_t pid : busy) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(busy.size(), cores);
  EXPECT_TRUE(same_items(quiet, first));
  EXPECT_TRUE(same_items(first, second));
}

TEST(CertifiedScan, ThreadsGiveTheSameItems) {
  std::vector<double> sets;
  for (const TableCase& c : cases) sets.insert(sets.end(), c.set, c.set + 14);
  const auto one = scan(sets, 1), many = scan(sets, 4);
  for (std::size_t j = 0; j < one.size(); ++j) {
    ASSERT_EQ(one[j].size(), many[j].size());
    for (std::size_t i = 0; i < one[j].size(); ++i) {
      EXPECT_EQ(one[j][i].lo, many[j][i].lo);
      EXPECT_EQ(one[j][i].hi, many[j][i].hi);
      EXPECT_EQ(one[j][i].kind, many[j][i].kind);
    }
  }
}

TEST(CertifiedApi, InvalidSetsGiveTheirCodeAndNoItems) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> sets(cases[0].set, cases[0].set + 14);
  std::vector<double> bad = sets;
  bad[4] = -1.0;  // var v_A < 0
  std::vector<double> nonfinite = sets;
  nonfinite[0] = nan;
  std::vector<double> all = bad;
  all.insert(all.end(), nonfinite.begin(), nonfinite.end());
  kzrv_certified_options o;
  kzrv_certified_default_options(&o);
  const kzrv::table_rows::Rows got = certified_rows(all, o);
  ASSERT_EQ(got.refused, 0);
  // One row a set, saying it has no item: NaN bounds, no kind, signs not
  // known, its code (a negative variance fails the eigenvalue test first).
  ASSERT_EQ(got.sets, (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(got.counts, (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(got.items, (std::vector<std::int64_t>{0, 0}));
  const std::int32_t codes[2] = {-7, -9};
  for (int j = 0; j < 2; ++j) {
    const std::int32_t* f = got.info.data() + 4 * j;
    const double* x = got.values.data() + 2 * j;
    EXPECT_TRUE(std::isnan(x[0]) && std::isnan(x[1]));
    EXPECT_EQ(f[0], KZRV_CERTIFIED_NO_KIND);
    EXPECT_EQ(f[1], KZRV_CERTIFIED_SIGN_NOT_KNOWN);
    EXPECT_EQ(f[2], KZRV_CERTIFIED_SIGN_NOT_KNOWN);
    EXPECT_EQ(f[3], codes[j]);
  }
  std::int32_t layout[14];
  for (int q = 0; q < 14; ++q) layout[q] = q + 1;
  layout[3] = 15;
  const kzrv::table_rows::Rows bad_layout = certified_rows(sets, o, 4, layout);
  ASSERT_EQ(bad_layout.info.size(), 4u);
  EXPECT_EQ(bad_layout.info[3], -8);
}

// A set with more items than the room: the rows it needs, nothing written;
// resumed at any capacity, the rows of one big call.
TEST(CertifiedApi, ResumableRowsAndArgumentErrors) {
  std::vector<double> sets(cases[0].set, cases[0].set + 14);
  std::vector<double> bad = sets;
  bad[4] = -1.0;
  sets.insert(sets.begin(), bad.begin(), bad.end());
  sets.insert(sets.end(), bad.begin(), bad.end());
  sets.insert(sets.end(), cases[0].set, cases[0].set + 14);
  kzrv_certified_options o;
  kzrv_certified_default_options(&o);
  std::int64_t numbers[3];
  double bounds[2];
  std::int32_t info[4];
  for (double& b : bounds) b = -5.0;
  kzrv_rows one{1, numbers, numbers + 1, numbers + 2, bounds, info, nullptr, 0, 0, 0};
  ASSERT_EQ(kzrv_certified_rows(4, sets.data(), nullptr, &o, 1, &one), KZRV_NEED_ROOM);
  EXPECT_EQ(one.needs, 3);
  EXPECT_EQ(one.rows, 0);
  EXPECT_EQ(bounds[0], -5.0);
  const kzrv::table_rows::Rows big = certified_rows(sets, o, 100);
  EXPECT_EQ(big.sets, (std::vector<std::int64_t>{0, 1, 1, 1, 2, 3, 3, 3}));
  for (std::int64_t capacity : {0, 1, 3, 5})
    for (std::int32_t threads : {1, 3}) {
      kzrv_certified_options t = o;
      t.threads = threads;
      const kzrv::table_rows::Rows got = certified_rows(sets, t, capacity);
      EXPECT_EQ(got.refused, 0);
      EXPECT_EQ(got.sets, big.sets) << capacity;
      EXPECT_EQ(got.counts, big.counts);
      EXPECT_EQ(got.items, big.items);
      EXPECT_EQ(got.info, big.info);
      ASSERT_EQ(got.values.size(), big.values.size());
      EXPECT_EQ(std::memcmp(got.values.data(), big.values.data(), 8 * big.values.size()), 0);
    }

  const double* set = cases[0].set;
  double sens[42];
  kzrv_rows r = one;
  EXPECT_EQ(kzrv_certified_rows(-1, set, nullptr, nullptr, 0, &r), -100);
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, nullptr, 2, &r), -100);
  EXPECT_EQ(kzrv_certified_rows(1, nullptr, nullptr, nullptr, 0, &r), -100);
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, nullptr, 0, nullptr), -100);
  r.sensitivities = sens;  // the certified table has none
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, nullptr, 0, &r), -100);
  r = one;
  r.values = nullptr;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, nullptr, 0, &r), -100);
  r = one;
  r.capacity = INT64_MAX / 4;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, nullptr, 0, &r), -100);
  kzrv_rows none{};
  EXPECT_EQ(kzrv_certified_rows(0, nullptr, nullptr, nullptr, 0, &none), 0);
  EXPECT_EQ(o.size, static_cast<std::int64_t>(sizeof o));
  r = one;
  kzrv_certified_options bad_o = o;
  bad_o.size = sizeof o + 8;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, &bad_o, 0, &r), -100);
  bad_o = o;
  bad_o.max_seconds = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, &bad_o, 0, &r), -100);
  bad_o = o;
  bad_o.max_seconds = -1.0;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, &bad_o, 0, &r), -100);
  bad_o = o;
  bad_o.max_evaluations = 0;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, &bad_o, 0, &r), -100);
  bad_o = o;
  bad_o.max_intervals = 0;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, &bad_o, 0, &r), -100);
  bad_o = o;
  bad_o.threads = -1;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, &bad_o, 0, &r), -100);
  // An older caller's smaller structure: the fields past its size keep their defaults.
  kzrv_certified_options old = o;
  old.size = offsetof(kzrv_certified_options, max_seconds);
  old.max_seconds = -1.0;
  EXPECT_EQ(kzrv_certified_rows(1, set, nullptr, &old, 0, &r), KZRV_NEED_ROOM);
}

// kzrv_certified_options_problem: each refusal in its words, refused by
// the scan too; accepted options (the ends of the ranges) give nullptr.
TEST(CertifiedApi, OptionsProblemWords) {
  const double set[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
  struct Case {
    void (*change)(kzrv_certified_options&);
    const char* words;
  };
  const Case refusals[] = {
      {[](kzrv_certified_options&) {}, nullptr},
      {[](kzrv_certified_options& o) { o.size = 4; }, "options: unknown size"},
      {[](kzrv_certified_options& o) { o.size = sizeof o + 1; }, "options: unknown size"},
      {[](kzrv_certified_options& o) { o.max_intervals = 1; }, nullptr},
      {[](kzrv_certified_options& o) { o.max_intervals = 0; }, "max_intervals must be >= 1"},
      {[](kzrv_certified_options& o) { o.max_seconds = 0.0; }, nullptr},
      {[](kzrv_certified_options& o) { o.max_seconds = -1.0; }, "max_seconds must be a finite number >= 0 (0: no time limit)"},
      {[](kzrv_certified_options& o) { o.max_seconds = INFINITY; }, "max_seconds must be a finite number >= 0 (0: no time limit)"},
      {[](kzrv_certified_options& o) { o.max_evaluations = 0; }, "max_evaluations must be >= 1"},
      {[](kzrv_certified_options& o) { o.threads = -1; }, "threads must be >= 0"},
      {[](kzrv_certified_options& o) {  // a size that cuts threads: it keeps its default
         o.size = offsetof(kzrv_certified_options, threads) + 2;
         o.threads = -1;
       },
       nullptr},
  };
  for (const Case& c : refusals) {
    kzrv_certified_options o;
    kzrv_certified_default_options(&o);
    o.max_intervals = o.max_intervals < 50 ? o.max_intervals : 50;  // a quick scan where accepted
    c.change(o);
    const char* got = kzrv_certified_options_problem(&o);
    double bounds[8];
    std::int32_t info[16];
    std::int64_t numbers[12];
    kzrv_rows rows{4, numbers, numbers + 4, numbers + 8, bounds, info, nullptr, 0, 0, 0};
    const std::int32_t code = kzrv_certified_rows(1, set, nullptr, &o, 0, &rows);
    if (c.words == nullptr) {
      EXPECT_EQ(got, nullptr) << got;
      EXPECT_EQ(code, 0);
    } else {
      EXPECT_STREQ(got, c.words);
      EXPECT_EQ(code, KZRV_ERROR_ARGUMENT) << c.words;
    }
  }
  EXPECT_EQ(kzrv_certified_options_problem(nullptr), nullptr);
}

// The rules of every entry point: a position given to two quantities is
// code -8, and outputs over the input, the layout or each other are
// refused with nothing written.
TEST(CertifiedApi, LayoutAndOverlapRules) {
  constexpr double set[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};
  double block[64];
  std::memcpy(block, set, sizeof set);
  std::int32_t layout[14];
  for (int q = 0; q < 14; ++q) layout[q] = q + 1;
  layout[KZRV_MVA] = 1;
  double bounds[8];
  std::int32_t info[16];
  std::int64_t numbers[12];
  kzrv_rows one{4, numbers, numbers + 4, numbers + 8, bounds, info, nullptr, 0, 0, 0};
  EXPECT_EQ(kzrv_certified_rows(1, block, layout, nullptr, 0, &one), 0);
  EXPECT_EQ(one.rows, 1);
  EXPECT_EQ(numbers[4], 0);  // no items
  EXPECT_EQ(info[3], KZRV_BAD_LAYOUT);
  for (int i = 14; i < 64; ++i) block[i] = -3.0;
  auto* as_int = reinterpret_cast<std::int32_t*>(block + 40);
  auto* as_count = reinterpret_cast<std::int64_t*>(block + 50);
  const struct {
    const char* what;
    const std::int32_t* layout;
    double* bounds;
    std::int32_t* info;
    std::int64_t* counts;
  } overlaps[] = {
      {"bounds over the set", nullptr, block + 10, as_int, as_count},
      {"info over bounds", nullptr, block + 20, reinterpret_cast<std::int32_t*>(block + 22), as_count},
      {"counts over info", nullptr, block + 20, as_int, reinterpret_cast<std::int64_t*>(block + 41)},
      {"info over the layout", layout, block + 20, layout + 4, as_count},
  };
  for (const auto& c : overlaps) {
    double copy[64];
    std::int32_t layout_copy[14];
    std::memcpy(copy, block, sizeof block);
    std::memcpy(layout_copy, layout, sizeof layout);
    kzrv_rows r{4, c.counts, c.counts + 4, c.counts + 8, c.bounds, c.info, nullptr, 0, 0, 0};
    EXPECT_EQ(kzrv_certified_rows(1, block, c.layout, nullptr, 0, &r), KZRV_ERROR_ARGUMENT) << c.what;
    EXPECT_EQ(std::memcmp(copy, block, sizeof block), 0) << c.what;
    EXPECT_EQ(std::memcmp(layout_copy, layout, sizeof layout), 0) << c.what;
  }
}

TEST(CertifiedApi, KindNames) {
  EXPECT_STREQ(kzrv_certified_kind_name(KZRV_CERTIFIED_SIMPLE), "simple");
  EXPECT_STREQ(kzrv_certified_kind_name(KZRV_CERTIFIED_AT_ZERO), "at_zero");
  EXPECT_STREQ(kzrv_certified_kind_name(KZRV_CERTIFIED_JUMP), "jump");
  EXPECT_STREQ(kzrv_certified_kind_name(KZRV_CERTIFIED_UNRESOLVED), "unresolved");
  EXPECT_STREQ(kzrv_certified_kind_name(KZRV_CERTIFIED_TIMED_OUT), "timed_out");
  EXPECT_STREQ(kzrv_certified_kind_name(5), "unknown");
  EXPECT_STREQ(kzrv_certified_kind_name(-1), "unknown");
}

}  // namespace
