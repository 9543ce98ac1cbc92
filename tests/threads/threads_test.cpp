// libkzrv on many threads at once, for ThreadSanitizer (preset tsan) and as
// an ordinary test: eight threads solve overlapping slices of one batch
// (each with two solver threads of its own) and call every kernel and
// model function at the same time, and every result equals, bit for bit,
// the result of the same call made on one thread beforehand (the refined
// method with its sensitivities included).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "kzrv.h"
#include "tests/support/bits.hpp"

namespace {

// Thread 7 ends at set 8 * 7 + 24 = 80, inside the 96. The batch bounds the thread count: ten
// threads would just fit (72 + 24 = 96), and an eleventh would read past the table.
constexpr int threads = 8;
constexpr std::int64_t sets = 96;
constexpr std::int64_t slice = 24;  // thread t solves sets [8t, 8t + 24): neighbours overlap

using kzrv::test::same_bits;

// Both callbacks read their parameter through context and write nothing, so concurrent calls share
// no state. With c in 1..8, cubic is -c at 0 and 64 - c at 4, which gives kzrv_zeroin a sign
// change on [0, 4].
double cubic(double x, void* context) { return x * x * x - *static_cast<const double*>(context); }
double gauss(double x, void* context) { return std::exp(-x * x * *static_cast<const double*>(context)); }

// Every value a work item computes, in order.
using Work = std::function<void(std::vector<double>&)>;

std::vector<Work> work_for(int t, const std::vector<double>& psets) {
  std::vector<Work> w;
  const double* batch = psets.data() + 14 * 8 * t;
  w.push_back([batch](std::vector<double>& out) {
    std::vector<double> results(5 * slice);
    std::vector<std::int32_t> flags(3 * slice);
    kzrv_solve_batch(slice, batch, nullptr, 1e-10, 2, results.data(), flags.data());
    out.insert(out.end(), results.begin(), results.end());
    for (std::int32_t f : flags) out.push_back(f);
  });
  w.push_back([batch](std::vector<double>& out) {
    // The refined method with sensitivities, and its scan.
    kzrv_options o;
    kzrv_default_options(&o);
    o.method = KZRV_METHOD_REFINED;
    o.threads = 2;
    std::vector<double> results(KZRV_VALUES_WIDTH * slice), sens(42 * slice);
    std::vector<std::int32_t> info(4 * slice);
    kzrv_solve(slice, batch, nullptr, &o, results.data(), info.data(), sens.data());
    out.insert(out.end(), results.begin(), results.end());
    out.insert(out.end(), sens.begin(), sens.end());
    for (std::int32_t f : info) out.push_back(f);
    double roots[4 * 4], rs[42 * 4];
    out.push_back(static_cast<double>(kzrv_equilibria_opt(batch, nullptr, &o, 64, 4, roots, rs)));
    out.insert(out.end(), roots, roots + 4);
    out.insert(out.end(), rs, rs + 42);
  });
  w.push_back([batch](std::vector<double>& out) {
    for (std::int64_t j = 0; j < slice; j += 5) {
      const double* s = batch + 14 * j;
      double roots[4 * 4];
      out.push_back(static_cast<double>(kzrv_equilibria(s, nullptr, 1e-12, 64, 4, roots)));
      out.insert(out.end(), roots, roots + 4);
      out.push_back(kzrv_validate(s, nullptr));
      for (double x : {0.0, 0.25, 0.7, 1.0}) {
        double pr = 0, pa = 0;
        out.push_back(kzrv_residual(x, s, nullptr, &pr, &pa));
        out.push_back(pr);
        out.push_back(pa);
        out.push_back(kzrv_pr(x, s, nullptr));
        out.push_back(kzrv_pc(x, s, nullptr));
        out.push_back(kzrv_pfn(x, s, nullptr));
      }
      out.push_back(kzrv_prior(s, nullptr));
    }
  });
  w.push_back([t](std::vector<double>& out) {
    for (int i = 0; i < 200; ++i) {
      const double h = -3.0 + 0.03 * i + 0.1 * t, k = 1.5 - 0.017 * i, r = -0.99 + 0.0099 * i;
      out.push_back(kzrv_phid(h));
      out.push_back(kzrv_bvn(h, k, r));
      out.push_back(kzrv_cdfbvn(h, k, r));
      out.push_back(kzrv_bvnd(h, k, r));
    }
  });
  w.push_back([t](std::vector<double>& out) {
    for (int i = 0; i < 6; ++i) {
      const double limit[3] = {-1.0 + 0.4 * i, 0.3 * t - 1.0, 0.8};
      const double correl[3] = {0.3, -0.2 + 0.05 * i, 0.4};
      out.push_back(kzrv_tvnd(limit, correl));
      kzrv_handover ho{};
      out.push_back(kzrv_tvnd_handover(limit, correl, &ho));
      out.push_back(kzrv_trvfnd(-0.5, &ho));
    }
  });
  w.push_back([t](std::vector<double>& out) {
    double c = 1.0 + t, abserr = 0.0;
    out.push_back(kzrv_krnrdd(-1.0, 2.0, gauss, &c, &abserr));
    out.push_back(abserr);
    out.push_back(kzrv_adoned(gauss, &c, -3.0, 1.0, 1e-14));
    out.push_back(kzrv_zeroin(cubic, &c, 0.0, 4.0, 1e-14, 1e-14));
    double a[9] = {2.0 + t, 0.5, 0.1, 0.5, 1.0, 0.3, 0.1, 0.3, 3.0 - 0.1 * t}, ev[3], tr, sum;
    out.push_back(kzrv_kaiser(a, 3, 3, ev, &tr, &sum));
    out.insert(out.end(), a, a + 9);
    out.insert(out.end(), ev, ev + 3);
    out.push_back(tr);
    out.push_back(sum);
  });
  return w;
}

TEST(Threads, EveryKernelOnEightThreadsEqualsOneThread) {
  std::vector<double> psets(14 * sets);
  kzrv::sets::RandomSets gen(2718);
  for (std::int64_t j = 0; j < sets; ++j) gen.next(psets.data() + 14 * j);

  // One thread, in order.
  std::vector<std::vector<std::vector<double>>> expected(threads);
  for (int t = 0; t < threads; ++t)
    for (const Work& w : work_for(t, psets)) {
      expected[static_cast<std::size_t>(t)].emplace_back();
      w(expected[static_cast<std::size_t>(t)].back());
    }

  // Eight threads, released together, each going through its work twice.
  std::vector<std::vector<std::vector<double>>> got(threads);
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([t, &psets, &got, &ready] {
      const std::vector<Work> work = work_for(t, psets);
      // The work list is built before signalling, so the spin below releases all threads straight
      // into the library calls.
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      // The second round appends after the first, so it also checks calls repeated on a thread
      // that has already used the library.
      for (int round = 0; round < 2; ++round)
        for (const Work& w : work) {
          got[static_cast<std::size_t>(t)].emplace_back();
          w(got[static_cast<std::size_t>(t)].back());
        }
    });
  // The joins must come before got is read, and before the locals captured by reference go out of
  // scope.
  for (std::thread& th : pool) th.join();

  for (int t = 0; t < threads; ++t) {
    const auto& e = expected[static_cast<std::size_t>(t)];
    const auto& g = got[static_cast<std::size_t>(t)];
    ASSERT_EQ(g.size(), 2 * e.size());
    for (std::size_t i = 0; i < g.size(); ++i) {
      // Both rounds map to one expected list: with six items, g[7] is item 1 of the second round.
      const std::vector<double>& want = e[i % e.size()];
      // Stops the test on a length mismatch, before the loop below could index past the shorter
      // list.
      ASSERT_EQ(g[i].size(), want.size()) << "thread " << t << " item " << i;
      for (std::size_t v = 0; v < want.size(); ++v)
        EXPECT_TRUE(same_bits(g[i][v], want[v])) << "thread " << t << " item " << i % e.size() << " value " << v
                                            << ": " << g[i][v] << " vs " << want[v];
    }
  }
}

}  // namespace
