// kzrv_solve_batch against the legacy solve_eq_kzrv__: the same x*, pr, pa
// and prior bit for bit on a large seeded table at every thread count, the
// residual and the end flags as lib_kZRV's residual gives them, per-row
// validation codes, layouts, and argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "capi_support.hpp"
#include "tests/support/random_sets.hpp"

namespace {

using capi_test::result_bits;
using capi_test::same_bits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct BatchOut {
  std::vector<double> results;
  std::vector<std::int32_t> flags;
};

BatchOut run_batch(const std::vector<double>& sets, const std::int32_t* layout, double tol,
                   std::int32_t threads) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  BatchOut out{std::vector<double>(5 * sets.size() / 14, -7.0),
               std::vector<std::int32_t>(3 * sets.size() / 14, -77)};
  EXPECT_EQ(kzrv_solve_batch(n, sets.data(), layout, tol, threads, out.results.data(),
                             out.flags.data()),
            0);
  return out;
}

// What lib_kZRV says about a table of valid sets: its batch results and
// its residual at x*, 0, the lower end of the search and 1.
struct Legacy {
  std::vector<double> results;  // 4 x n
  std::vector<double> at_x, at_0, at_lo, at_1;
};

constexpr double above_zero = 2.2250738585072014e-308;  // 2^-1022

Legacy legacy_solve(const HostLibrary& lib, const std::vector<double>& sets, double tol) {
  auto solve = lib.fn<decltype(solve_eq_kzrv__)>("solve_eq_kzrv__");
  auto eq = lib.fn<decltype(eq_pfrc_kzrv__)>("eq_pfrc_kzrv__");
  const std::size_t n = sets.size() / 14;
  Legacy l{std::vector<double>(4 * n), {}, {}, {}, {}};
  const std::int32_t count = static_cast<std::int32_t>(n);
  solve(&count, sets.data(), &tol, l.results.data());
  for (std::size_t j = 0; j < n; ++j) {
    double out[3];
    const double zero = 0.0, one = 1.0;
    eq(&l.results[4 * j], &sets[14 * j], out);
    l.at_x.push_back(out[0]);
    eq(&zero, &sets[14 * j], out);
    l.at_0.push_back(out[0]);
    if (std::isnan(out[0])) eq(&above_zero, &sets[14 * j], out);
    l.at_lo.push_back(out[0]);
    eq(&one, &sets[14 * j], out);
    l.at_1.push_back(out[0]);
  }
  return l;
}

// Counts the rows that differ from lib_kZRV in any value or flag and
// reports the first.
std::size_t compare(const Legacy& l, const BatchOut& b, const char* what) {
  std::size_t differ = 0;
  const std::size_t n = l.at_x.size();
  for (std::size_t j = 0; j < n; ++j) {
    const double* r = &b.results[5 * j];
    const std::int32_t* f = &b.flags[3 * j];
    const double r0 = l.at_lo[j], r1 = l.at_1[j];
    const bool bracketed = (r0 < 0.0 && r1 > 0.0) || (r0 > 0.0 && r1 < 0.0);
    bool same = f[0] == 1 && f[1] == (bracketed ? 1 : 0) &&
                f[2] == (std::isnan(l.at_0[j]) ? 1 : 0) &&
                result_bits(r[4]) == result_bits(l.at_x[j]);
    for (int i = 0; i < 4; ++i) same = same && result_bits(r[i]) == result_bits(l.results[4 * j + i]);
    if (!same && differ++ == 0)
      ADD_FAILURE() << what << ": set " << j << " differs: x* " << r[0] << " vs "
                    << l.results[4 * j] << ", flags " << f[0] << f[1] << f[2];
  }
  return differ;
}

class BatchAgainstLegacy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = new HostLibrary;
    lib_->init();
    sets_ = new std::vector<double>(kzrv::sets::RandomSets(20240611).table(60000));
    legacy_ = new Legacy(legacy_solve(*lib_, *sets_, 1e-10));
  }
  static void TearDownTestSuite() {
    delete legacy_;
    delete sets_;
    delete lib_;
  }
  static HostLibrary* lib_;
  static std::vector<double>* sets_;
  static Legacy* legacy_;
};

HostLibrary* BatchAgainstLegacy::lib_ = nullptr;
std::vector<double>* BatchAgainstLegacy::sets_ = nullptr;
Legacy* BatchAgainstLegacy::legacy_ = nullptr;

TEST_F(BatchAgainstLegacy, TableCoversEveryKindOfEnd) {
  std::size_t nan0 = 0, unbracketed = 0;
  for (std::size_t j = 0; j < legacy_->at_0.size(); ++j) {
    const double r0 = legacy_->at_lo[j], r1 = legacy_->at_1[j];
    if (std::isnan(legacy_->at_0[j])) ++nan0;
    if (!((r0 < 0.0 && r1 > 0.0) || (r0 > 0.0 && r1 < 0.0))) ++unbracketed;
  }
  EXPECT_GT(nan0, 5000u);
  EXPECT_GT(unbracketed, 0u);
}

TEST_F(BatchAgainstLegacy, OneThread) { EXPECT_EQ(compare(*legacy_, run_batch(*sets_, nullptr, 1e-10, 1), "1 thread"), 0u); }

TEST_F(BatchAgainstLegacy, TwoThreads) { EXPECT_EQ(compare(*legacy_, run_batch(*sets_, nullptr, 1e-10, 2), "2 threads"), 0u); }

TEST_F(BatchAgainstLegacy, AllCores) { EXPECT_EQ(compare(*legacy_, run_batch(*sets_, nullptr, 1e-10, 0), "all cores"), 0u); }

// More threads than cores, and a count of sets that no chunk size divides.
TEST_F(BatchAgainstLegacy, OddSplit) {
  const std::vector<double> part(sets_->begin(), sets_->begin() + 14 * 1237);
  Legacy l = *legacy_;
  l.at_x.resize(1237);
  EXPECT_EQ(compare(l, run_batch(part, nullptr, 1e-10, 37), "37 threads, 1237 sets"), 0u);
}

// The tolerance reaches the root finder as lib_kZRV passes it, harmless
// values included.
TEST(Batch, ToleranceAsLegacy) {
  HostLibrary lib;
  lib.init();
  const std::vector<double> sets = kzrv::sets::RandomSets(5).table(1000);
  for (double tol : {1e-4, 0.0, -1.0, nan}) {  // 0 and below: the 2^-51 floor
    const Legacy l = legacy_solve(lib, sets, tol);
    EXPECT_EQ(compare(l, run_batch(sets, nullptr, tol, 3), "tolerance"), 0u) << tol;
  }
}

// A permuted layout with sets laid out accordingly gives the results of
// the standard layout, as a permuted registry does in lib_kZRV.
TEST(Batch, LayoutArgument) {
  const std::vector<double> sets = kzrv::sets::RandomSets(11).table(2000);
  std::vector<double> permuted(sets.size());
  for (std::size_t j = 0; j < 2000; ++j) reversed.permute(&sets[14 * j], &permuted[14 * j]);
  std::int32_t layout[14];
  capi_test::layout_of(reversed, layout);

  HostLibrary lib;
  reversed.apply(lib);
  const Legacy l = legacy_solve(lib, permuted, 1e-10);
  EXPECT_EQ(compare(l, run_batch(permuted, layout, 1e-10, 2), "reversed layout"), 0u);

  const BatchOut standard = run_batch(sets, nullptr, 1e-10, 2);
  const std::int32_t standard_layout[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const BatchOut explicit_standard = run_batch(sets, standard_layout, 1e-10, 2);
  EXPECT_EQ(standard.results, explicit_standard.results);
  EXPECT_EQ(standard.flags, explicit_standard.flags);
}

// Invalid sets, one for each code that validation can reach in the end
// (a correlation beyond +-1 inside party A makes A's matrix indefinite,
// which overrides the pairwise code unless a NaN hides the eigenvalues),
// each with lib_kZRV's code.
struct InvalidCase {
  std::int32_t code;
  int quantity;
  double value;
  int quantity2;
  double value2;
};

constexpr double base_set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5};

constexpr InvalidCase invalid_cases[] = {
    {-1, KZRV_SVVB, -1.0, KZRV_SVVB, -1.0},
    {-2, KZRV_SVVA, 0.0, KZRV_SVAA, nan},
    {-3, KZRV_SVAA, 1.5, KZRV_SWWA, nan},
    {-4, KZRV_SVWA, 1.5, KZRV_SAWA, nan},
    {-5, KZRV_SAWA, 1.5, KZRV_SVAA, nan},
    {-6, KZRV_SVWB, 2.0, KZRV_SVWB, 2.0},
    {-7, KZRV_SVAA, 0.9, KZRV_SAWA, -0.9},
    // A NaN correlation of A's v and a passes lib_kZRV's check.
    {1, KZRV_SVAA, nan, KZRV_SVAA, nan},
};

TEST(Batch, InvalidRowsMarkOnlyThemselves) {
  HostLibrary lib;
  lib.init();
  auto isok = lib.fn<decltype(isok_pset__)>("isok_pset__");
  kzrv::sets::RandomSets gen(3);
  std::vector<double> sets, valid;
  std::vector<std::int32_t> expected;
  for (const InvalidCase& c : invalid_cases) {
    double s[14];
    gen.next(s);
    sets.insert(sets.end(), s, s + 14);
    valid.insert(valid.end(), s, s + 14);
    expected.push_back(1);
    double bad[14];
    for (int i = 0; i < 14; ++i) bad[i] = base_set[i];
    bad[c.quantity] = c.value;
    bad[c.quantity2] = c.value2;
    if (c.code == -7) bad[KZRV_SVWA] = 0.9;
    ASSERT_EQ(isok(bad), c.code);
    sets.insert(sets.end(), bad, bad + 14);
    // A NaN that hides party A's eigenvalues from lib_kZRV is a value
    // that is not a finite number for libkzrv.
    expected.push_back(std::isnan(c.value2) ? KZRV_BAD_NONFINITE : c.code);
    EXPECT_EQ(kzrv_validate(bad, nullptr), expected.back()) << c.code;
  }
  const BatchOut b = run_batch(sets, nullptr, 1e-10, 4);
  const Legacy l = legacy_solve(lib, valid, 1e-10);
  std::size_t v = 0;
  for (std::size_t j = 0; j < expected.size(); ++j) {
    const double* r = &b.results[5 * j];
    const std::int32_t* f = &b.flags[3 * j];
    EXPECT_EQ(f[0], expected[j]) << "row " << j;
    if (expected[j] < 0) {
      EXPECT_EQ(f[1], 0);
      EXPECT_EQ(f[2], 0);
      for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(r[i])) << "row " << j;
    } else {
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(same_bits(l.results[4 * v + i], r[i])) << "row " << j;
      EXPECT_TRUE(same_bits(l.at_x[v], r[4]));
      ++v;
    }
  }
}

TEST(Batch, LayoutOutsideOneToFourteen) {
  const std::vector<double> sets = kzrv::sets::RandomSets(4).table(5);
  std::int32_t layout[14];
  for (int i = 0; i < 14; ++i) layout[i] = i + 1;
  layout[KZRV_MWB] = 15;
  const BatchOut b = run_batch(sets, layout, 1e-10, 1);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_EQ(b.flags[3 * j], KZRV_BAD_LAYOUT);
    EXPECT_TRUE(std::isnan(b.results[5 * j]));
  }
}

TEST(Batch, ArgumentErrorsWriteNothing) {
  const std::vector<double> sets = kzrv::sets::RandomSets(4).table(3);
  double results[15];
  std::int32_t flags[9];
  for (double& r : results) r = -7.0;
  for (std::int32_t& f : flags) f = -77;
  EXPECT_EQ(kzrv_solve_batch(-1, sets.data(), nullptr, 1e-10, 1, results, flags), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve_batch(3, sets.data(), nullptr, 1e-10, -1, results, flags), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve_batch(3, nullptr, nullptr, 1e-10, 1, results, flags), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve_batch(3, sets.data(), nullptr, 1e-10, 1, nullptr, flags), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve_batch(3, sets.data(), nullptr, 1e-10, 1, results, nullptr), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve_batch(std::numeric_limits<std::int64_t>::max(), sets.data(), nullptr, 1e-10,
                             1, results, flags),
            KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_solve_batch(0, nullptr, nullptr, 1e-10, 0, nullptr, nullptr), 0);
  for (double r : results) EXPECT_EQ(r, -7.0);
  for (std::int32_t f : flags) EXPECT_EQ(f, -77);
}

}  // namespace

// kzrv_parallel_for on the batch calls' pool: every index once, in ranges
// of at most `chunk`, for chunk sizes and thread counts of every kind and
// from several host threads at once (one has the pool, the others run on
// threads of their own); arguments it refuses call nothing.
TEST(ParallelFor, EveryIndexOnceFromSeveralHostThreads) {
  struct Seen {
    std::vector<std::atomic<int>> hits;
    std::int64_t chunk;
    std::atomic<int> too_long{0};
    explicit Seen(std::size_t n, std::int64_t c) : hits(n), chunk(c) {}
  };
  const auto mark = [](void* context, std::int64_t first, std::int64_t last) {
    auto& s = *static_cast<Seen*>(context);
    if (s.chunk > 0 && last - first > s.chunk) ++s.too_long;
    for (std::int64_t i = first; i < last; ++i) ++s.hits[static_cast<std::size_t>(i)];
  };
  std::atomic<int> wrong{0};
  const auto host = [&](int t) {
    for (int rep = 0; rep < 20; ++rep)
      for (const std::int64_t n : {1, 7, 1000, 5000})
        for (const std::int64_t chunk : {-1, 0, 1, 33})
          for (const std::int32_t threads : {0, 1, 3}) {
            Seen s(static_cast<std::size_t>(n), chunk);
            if (kzrv_parallel_for(n, threads, chunk, mark, &s) != 0) ++wrong;
            for (auto& h : s.hits)
              if (h != 1) ++wrong;
            if (s.too_long != 0) ++wrong;
          }
    (void)t;
  };
  std::vector<std::thread> hosts;
  for (int t = 0; t < 4; ++t) hosts.emplace_back(host, t);
  for (std::thread& h : hosts) h.join();
  EXPECT_EQ(wrong.load(), 0);

  Seen none(1, 0);
  EXPECT_EQ(kzrv_parallel_for(-1, 0, 0, mark, &none), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_parallel_for(1, -1, 0, mark, &none), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_parallel_for(1, 0, 0, nullptr, &none), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(none.hits[0].load(), 0);
  EXPECT_EQ(kzrv_parallel_for(0, 0, 0, mark, &none), 0);
}

// Extreme arguments: every range inside [0, n), consecutive, at most chunk
// long, as many as ceil(n / chunk) counted in 128 bits, for n and chunk up
// to INT64_MAX and any thread count (each case has few ranges, so the
// calls end).
__extension__ typedef __int128 wide;

TEST(ParallelFor, ExtremeArgumentsGiveRangesInside) {
  struct Range {
    std::int64_t first, last;
  };
  struct Log {
    std::mutex lock;
    std::vector<Range> ranges;
  };
  const auto record = [](void* context, std::int64_t first, std::int64_t last) {
    auto& log = *static_cast<Log*>(context);
    std::lock_guard<std::mutex> hold(log.lock);
    if (log.ranges.size() < 64) log.ranges.push_back({first, last});
  };
  constexpr std::int64_t big = INT64_MAX;
  const struct {
    std::int64_t n;
    std::int32_t threads;
    std::int64_t chunk;
  } cases[] = {
      {big, 1, 6000000000000000000},  {big, 6, 6000000000000000000}, {big, 0, big},
      {big, 3, big / 2},              {big, INT32_MAX, INT64_C(1) << 62},
      {big - 1, 0, big},              {5, 0, big},                   {1, INT32_MAX, 1},
      {big, 4, big / 7},              {big / 3 + 1, 2, big / 9},
  };
  for (const auto& c : cases) {
    Log log;
    ASSERT_EQ(kzrv_parallel_for(c.n, c.threads, c.chunk, record, &log), 0);
    std::sort(log.ranges.begin(), log.ranges.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
    const wide want = (static_cast<wide>(c.n) + c.chunk - 1) / c.chunk;
    const std::int64_t chunk = std::min(c.chunk, c.n);
    EXPECT_TRUE(static_cast<wide>(log.ranges.size()) == want) << c.n << " " << c.chunk;
    std::int64_t next = 0;
    for (const Range& r : log.ranges) {
      EXPECT_EQ(r.first, next) << c.n << " " << c.chunk;
      EXPECT_LT(r.first, r.last);
      EXPECT_LE(r.last, c.n);
      EXPECT_LE(r.last - r.first, chunk);
      next = r.last;
    }
    EXPECT_EQ(next, c.n) << c.n << " " << c.chunk;
  }
}
