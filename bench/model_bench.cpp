// The model: one residual evaluation, the validation, kaiser on the
// validation's matrices, and the batch solver per set for batches of 1 to
// 10^6 sets, each beside its floor.
#include <memory>

#include "model/validate.hpp"
#include "bench/common.hpp"
#include "lib_kzrv.h"
#include "model/equilibrium.hpp"
#include "numeric/kaiser.hpp"
#include "numeric/zeroin.hpp"

namespace kzrv_bench {
namespace {

constexpr double tol = 1e-10;

kzrv::Params params(const double* set) {
  return kzrv::resolve(set, kzrv::Layout::standard());
}

// The points zeroin visits on one set (with the plain residual).
std::vector<double> visited(const double* set) {
  const kzrv::Params p = params(set);
  std::vector<double> xs;
  kzrv::zeroin([&](double b) {
    xs.push_back(b);
    return kzrv::equilibrium_residual(b, p).residual;
  }, 0.0, 1.0, tol, tol);
  return xs;
}

std::shared_ptr<std::vector<double>> sets_of(std::size_t n, std::uint64_t seed) {
  return std::make_shared<std::vector<double>>(kzrv::sets::random_valid_sets(n, seed));
}

}  // namespace

void register_model() {
  init_kzrv_dll__();

  // One residual evaluation, at the points the solver visits on 1000 sets.
  {
    auto sets = sets_of(1000, 41);
    struct Point {
      kzrv::Params p;
      double x;
      const double* set;
    };
    auto pts = std::make_shared<std::vector<Point>>();
    for (std::size_t j = 0; j < 1000; ++j) {
      const double* set = sets->data() + 14 * j;
      for (double x : visited(set)) pts->push_back(Point{params(set), x, set});
    }
    kzrv_trace::Calls* c = new_trace();
    kzrv_trace::record(c);
    for (const Point& q : *pts) kzrv_trace::residual(q.x, q.set);
    kzrv_trace::stop();
    add("residual/solver_points", pts->size(), [pts] {
      double s = 0.0;
      for (const Point& q : *pts) s += kzrv::equilibrium_residual(q.x, q.p).residual;
      return s;
    }, c);
  }

  // isok_pset__ on valid sets.
  {
    constexpr std::size_t n = 4096;
    auto sets = sets_of(n, 42);
    kzrv_trace::Calls* c = new_trace();
    kzrv_trace::record(c);
    for (std::size_t j = 0; j < n; ++j) kzrv_trace::validate(sets->data() + 14 * j);
    kzrv_trace::stop();
    add("isok_pset/valid_sets", n, [sets] {
      double s = 0.0;
      for (std::size_t j = 0; j < n; ++j) s += isok_pset__(sets->data() + 14 * j);
      return s;
    }, c);
  }

  // kaiser on the validation's matrices M of party A.
  {
    constexpr std::size_t n = 4096;
    auto sets = sets_of(n, 43);
    auto ms = std::make_shared<std::vector<std::array<double, 9>>>(n);
    for (std::size_t j = 0; j < n; ++j) {
      const kzrv::Params p = params(sets->data() + 14 * j);
      (*ms)[j] = {p.svva, p.svaa, p.svwa, p.svaa, 1.0, p.sawa, p.svwa, p.sawa, p.swwa};
    }
    kzrv_trace::Calls* c = new_trace();
    kzrv_trace::record(c);
    for (const auto& m : *ms) kzrv_trace::kaiser3(m.data());
    kzrv_trace::stop();
    add("kaiser/validation_3x3", n, [ms] {
      double s = 0.0;
      for (const auto& m : *ms) {
        double u[9], ev[3], trace, evsum;
        for (int i = 0; i < 9; ++i) u[i] = m[i];
        kzrv::kaiser(kzrv::StridedMatrix{u, 1, 3}, 3, 3, kzrv::StridedVector{ev, 1}, trace,
                     evsum);
        s += ev[0];
      }
      return s;
    }, c);
    add("kaiser3/validation_3x3", n, [ms] {
      double s = 0.0;
      for (const auto& m : *ms) {
        double u[9], ev[3], trace, evsum;
        for (int i = 0; i < 9; ++i) u[i] = m[i];
        kzrv::kaiser3(u, ev, trace, evsum);
        s += ev[0];
      }
      return s;
    }, c);
  }

  // The batch solver, per set.  The floor and the mean number of residual
  // evaluations are taken on the first 10^4 sets of a batch.
  for (std::size_t n : {std::size_t{1}, std::size_t{100}, std::size_t{10000},
                        std::size_t{1000000}}) {
    auto sets = sets_of(n, 44);
    auto results = std::make_shared<std::vector<double>>(4 * n);
    const std::size_t sample = std::min<std::size_t>(n, 10000);
    double evals = 0.0;
    for (std::size_t j = 0; j < sample; ++j)
      evals += static_cast<double>(visited(sets->data() + 14 * j).size());
    evals /= static_cast<double>(sample);
    kzrv_trace::Calls* c = new_trace();
    kzrv_trace::record(c);
    for (std::size_t j = 0; j < sample; ++j) kzrv_trace::solve(sets->data() + 14 * j, tol);
    kzrv_trace::stop();
    // The floor replays the sample; scale it to the batch by counting its sets.
    const std::string name = "solve_eq_kzrv/n=" + std::to_string(n);
    const auto count = static_cast<std::int32_t>(n);
    add(name, n, [sets, results, count] {
      solve_eq_kzrv__(&count, sets->data(), &tol, results->data());
      return (*results)[0];
    }, nullptr, {{"evals_per_set", evals}});
    benchmark::RegisterBenchmark(("floor:" + name).c_str(), [c, sample](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(replay(*c));
      count_calls(st, sample);
      st.counters["transcendentals_per_call"] =
          static_cast<double>(c->total()) / static_cast<double>(sample);
    })->Unit(benchmark::kMicrosecond);
  }

  // The straightforward composition, for comparison: zeroin over the plain
  // residual and the residual once more at x*, on 10^4 sets.
  {
    constexpr std::size_t n = 10000;
    auto sets = sets_of(n, 44);
    kzrv_trace::Calls* c = new_trace();
    kzrv_trace::record(c);
    for (std::size_t j = 0; j < n; ++j) kzrv_trace::solve_plain(sets->data() + 14 * j, tol);
    kzrv_trace::stop();
    add("solve_plain/n=10000", n, [sets] {
      double s = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        const double* set = sets->data() + 14 * j;
        if (kzrv::validate(set, kzrv::Layout::standard()) < 0) continue;
        const kzrv::Params p = params(set);
        const double x = kzrv::zeroin(
            [&p](double b) { return kzrv::equilibrium_residual(b, p).residual; }, 0.0, 1.0, tol,
            tol);
        s += kzrv::equilibrium_residual(x, p).pa;
      }
      return s;
    }, c);
  }
}

}  // namespace kzrv_bench
