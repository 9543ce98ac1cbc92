// Thread scaling of the reentrant batch solver: wall time of
// kzrv_solve_batch on 10^6 seeded valid sets at 1, 2, 4, ... threads and at
// every core, best of three runs each, with the speed-up over one thread,
// the speed-up per thread and the cores the process actually got (CPU time
// over wall time), which shows when the machine was busy with other work.
// First, on one thread, the batch beside kzrv_solve with the options that
// give the batch's answer (legacy, bracket) and also its status, dr/dx and
// logarithms, which the batch does not write.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "kzrv.h"

namespace {

struct Timing {
  double wall, cpu;
};

template <class Call>
Timing timed(const Call& call) {
  const auto w0 = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  call();
  const std::clock_t c1 = std::clock();
  const auto w1 = std::chrono::steady_clock::now();
  return Timing{std::chrono::duration<double>(w1 - w0).count(),
                static_cast<double>(c1 - c0) / CLOCKS_PER_SEC};
}

Timing run(const std::vector<double>& sets, std::int64_t n, int threads, std::vector<double>& results,
           std::vector<std::int32_t>& flags) {
  return timed([&] { kzrv_solve_batch(n, sets.data(), nullptr, 1e-10, threads, results.data(), flags.data()); });
}

// Best of five of the batch and of kzrv_solve (legacy, bracket) on one
// thread, interleaved, on the first m sets.
void batch_beside_solve(const std::vector<double>& sets, std::int64_t m) {
  std::vector<double> results(5 * static_cast<std::size_t>(m)), values(KZRV_VALUES_WIDTH * static_cast<std::size_t>(m));
  std::vector<std::int32_t> flags(3 * static_cast<std::size_t>(m)), info(KZRV_INFO_WIDTH * static_cast<std::size_t>(m));
  kzrv_options o;
  kzrv_default_options(&o);
  o.method = KZRV_METHOD_LEGACY;
  o.select = KZRV_SELECT_BRACKET;
  o.threads = 1;
  double batch = 1e300, solve = 1e300;
  for (int rep = 0; rep < 5; ++rep) {
    batch = std::min(batch, run(sets, m, 1, results, flags).wall);
    solve = std::min(solve, timed([&] {
                       kzrv_solve(m, sets.data(), nullptr, &o, values.data(), info.data(), nullptr);
                     }).wall);
  }
  std::printf("one thread, %lld sets: kzrv_solve_batch %.3f s, kzrv_solve (legacy, bracket) %.3f s, "
              "ratio %.3f\n\n",
              static_cast<long long>(m), batch, solve, batch / solve);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t n = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<double> sets = kzrv::sets::random_valid_sets(static_cast<std::size_t>(n), 1);
  std::vector<double> results(5 * static_cast<std::size_t>(n));
  std::vector<std::int32_t> flags(3 * static_cast<std::size_t>(n));

  std::vector<int> counts;
  for (int t = 1; t < cores; t *= 2) counts.push_back(t);
  counts.push_back(cores);

  batch_beside_solve(sets, std::min<std::int64_t>(n, 100000));
  std::printf("kzrv_solve_batch, %lld sets, tol 1e-10, %d cores; best of 3\n",
              static_cast<long long>(n), cores);
  std::printf("%8s %10s %9s %10s %11s\n", "threads", "wall s", "speed-up", "x threads",
              "cores used");
  double one = 0.0;
  for (int t : counts) {
    Timing best{1e300, 0.0};
    for (int rep = 0; rep < 3; ++rep) {
      const Timing tm = run(sets, n, t, results, flags);
      if (tm.wall < best.wall) best = tm;
    }
    if (t == 1) one = best.wall;
    const double speedup = one / best.wall;
    std::printf("%8d %10.3f %9.2f %10.2f %11.2f\n", t, best.wall, speedup, speedup / t,
                best.cpu / best.wall);
  }
  return 0;
}
