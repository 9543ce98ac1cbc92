// What a gradient costs in an estimation loop, in one run: on 10^5
// observations of the worked estimation's kind (thresholds msa and mcb
// spread over seeded covariates, the rest fixed), one refined solve
// against one log-likelihood with its gradient (the solve, the three
// outcomes' cotangents, kzrv_solve_vjp at the solve's rows); the product
// solving again by itself; and the fixed cost of a call: a one-set
// refined solve, and ten sets on every core against one thread.  Every
// solve here is the bracket solve (select bracket), named, not the
// library's default selection, whose proof would dominate the ratios.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "kzrv.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double best_seconds(int repeats, F f) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  constexpr std::int64_t n = 100000;
  const double base[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  std::mt19937_64 rng(34);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform;
  std::vector<double> sets(14 * n), results(KZRV_VALUES_WIDTH * n), cot(3 * n), grad(14 * n);
  std::vector<std::int32_t> info(4 * n), derivative(n), y(n);
  for (std::int64_t j = 0; j < n; ++j) {
    const double z = normal(rng);
    std::copy(base, base + 14, &sets[14 * j]);
    sets[14 * j + KZRV_MSA] = 0.1 + 0.5 * z;
    sets[14 * j + KZRV_MCB] = -0.4 * z;
    const double u = uniform(rng);
    y[j] = u < 0.3 ? 0 : u < 0.4 ? 1 : 2;
  }
  kzrv_options o;
  kzrv_default_options(&o);
  o.method = KZRV_METHOD_REFINED;
  o.select = KZRV_SELECT_BRACKET;
  o.tol = 1e-12;
  double loglik = 0.0;
  auto solve = [&] { kzrv_solve(n, sets.data(), nullptr, &o, results.data(), info.data(), nullptr); };
  auto with_gradient = [&] {
    solve();
    loglik = 0.0;
    for (std::int64_t j = 0; j < n; ++j) {
      const double pr = results[KZRV_VALUES_WIDTH * j + 1], pa = results[KZRV_VALUES_WIDTH * j + 2];
      double* c = &cot[3 * j];
      c[0] = 0.0;
      if (y[j] == 0) {
        loglik += std::log1p(-pa);
        c[1] = 0.0;
        c[2] = -1.0 / (1.0 - pa);
      } else {
        loglik += std::log(pa) + (y[j] == 2 ? std::log(pr) : std::log1p(-pr));
        c[1] = y[j] == 2 ? 1.0 / pr : -1.0 / (1.0 - pr);
        c[2] = 1.0 / pa;
      }
    }
    kzrv_solve_vjp(n, sets.data(), nullptr, &o, results.data(), info.data(), 3, cot.data(),
                   grad.data(), derivative.data());
  };
  auto product_alone = [&] {
    kzrv_solve_vjp(n, sets.data(), nullptr, &o, nullptr, nullptr, 3, cot.data(), grad.data(),
                   derivative.data());
  };
  std::printf("10^5 observations, refined, bracket, tol 1e-12, %d threads; best of 5\n",
              kzrv_thread_count(0));
  for (int threads : {1, 0}) {
    o.threads = threads;
    const double s = best_seconds(5, solve);
    const double g = best_seconds(5, with_gradient);
    const double p = best_seconds(5, product_alone);
    std::printf("threads %d: solve %.4f s; log-likelihood and gradient %.4f s (%.2fx); "
                "the product solving again %.4f s (%.2fx)\n",
                threads, s, g, g / s, p, p / s);
  }
  // The fixed cost of a call.
  constexpr int calls = 20000;
  o.threads = 0;
  const double one = best_seconds(5, [&] {
    for (int i = 0; i < calls; ++i)
      kzrv_solve(1, sets.data(), nullptr, &o, results.data(), info.data(), nullptr);
  }) / calls;
  double ten[2];
  for (int t : {0, 1}) {
    o.threads = t;
    ten[t] = best_seconds(5, [&] {
      for (int i = 0; i < calls / 10; ++i)
        kzrv_solve(10, sets.data(), nullptr, &o, results.data(), info.data(), nullptr);
    }) / (calls / 10);
  }
  std::printf("one-set refined solve: %.2f us a call; ten sets: %.2f us on every core, "
              "%.2f us on one thread\n",
              1e6 * one, 1e6 * ten[0], 1e6 * ten[1]);
  std::printf("(log-likelihood %.6f)\n", loglik);
  return 0;
}
