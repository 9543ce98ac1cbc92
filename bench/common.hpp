// Shared pieces of the benchmarks: seeded inputs, the per-call counter, the
// floor (a replay of recorded transcendental calls) and registration.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "bench/trace.hpp"

namespace kzrv_bench {

// Seconds per call over `calls` calls per iteration (the table prints ns).
inline void count_calls(benchmark::State& st, std::size_t calls) {
  st.counters["sec_per_call"] = benchmark::Counter(
      static_cast<double>(calls),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: the recorded calls through the same functions, nothing else.
inline double replay(const kzrv_trace::Calls& c) noexcept {
  double s = 0.0;
  for (double x : c.exp) s += std::exp(x);
  for (double x : c.sin) s += std::sin(x);
  for (double x : c.asin) s += std::asin(x);
  for (double x : c.sqrt) s += std::sqrt(x);
  for (std::size_t i = 0; i < c.pow_x.size(); ++i) s += std::pow(c.pow_x[i], c.pow_y[i]);
  return s;
}

// Registers "<name>" timing body() (which makes `calls` calls) and, when a
// trace is given, "floor:<name>" replaying it.
inline void add(const std::string& name, std::size_t calls, std::function<double()> body,
                const kzrv_trace::Calls* floor = nullptr,
                std::vector<std::pair<std::string, double>> extra = {}) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(body());
    count_calls(st, calls);
    for (const auto& [k, v] : extra) st.counters[k] = v;
  });
  b->Unit(benchmark::kMicrosecond);
  if (floor != nullptr) {
    const kzrv_trace::Calls* c = floor;
    benchmark::RegisterBenchmark(("floor:" + name).c_str(), [c, calls](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(replay(*c));
      count_calls(st, calls);
      st.counters["transcendentals_per_call"] =
          static_cast<double>(c->total()) / static_cast<double>(calls);
    })->Unit(benchmark::kMicrosecond);
  }
}

// Traces kept alive for the whole run.
inline kzrv_trace::Calls* new_trace() {
  static std::vector<std::unique_ptr<kzrv_trace::Calls>> keep;
  keep.push_back(std::make_unique<kzrv_trace::Calls>());
  return keep.back().get();
}

struct Triple {
  double h, k, r;
};

// n triples with h, k uniform on [-3, 3] and |r| uniform on [lo, hi), of
// the given sign (0: both signs).
inline std::vector<Triple> triples(std::size_t n, double lo, double hi, int sign,
                                   std::uint64_t seed) {
  kzrv::sets::RandomSets g(seed);
  std::vector<Triple> t(n);
  for (auto& x : t) {
    x.h = g.uniform(-3.0, 3.0);
    x.k = g.uniform(-3.0, 3.0);
    const double a = g.uniform(lo, hi);
    const int s = sign != 0 ? sign : (g.uniform() < 0.5 ? -1 : 1);
    x.r = s * a;
  }
  return t;
}

void register_kernels();
void register_model();
void register_peers();
void register_refined();
void register_selection();

}  // namespace kzrv_bench
