// The refined method beside the legacy one, per set and in one run: the
// per-set solve of kzrv_solve (validation included) by each method, set by
// set and four in step as the batch runs them (solve_sets), the
// refined solve with its sensitivities, and one refined residual
// evaluation (with and without its slope) at the points the search visits.
#include <memory>

#include "bench/common.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/solve_set.hpp"
#include "model/solve_sets.hpp"
#include "model/prepared_residual.hpp"
#include "numeric/newton_bracket.hpp"
#include "numeric/zeroin.hpp"

namespace kzrv_bench {
namespace {

// Both the counting passes and the timed solves use this tolerance, so evals_per_set describes the
// same searches that are timed.
constexpr double tol = 1e-10;
constexpr std::size_t n = 10000;

kzrv::Params params(const double* set) { return kzrv::resolve(set, kzrv::Layout::standard()); }

}  // namespace

void register_refined() {
  auto sets = std::make_shared<std::vector<double>>(kzrv::sets::random_valid_sets(n, 44));
  const kzrv::Layout layout = kzrv::Layout::standard();

  double refined_evals = 0.0, legacy_evals = 0.0;
  auto points = std::make_shared<std::vector<std::pair<kzrv::RefinedResidual, double>>>();
  for (std::size_t j = 0; j < n; ++j) {
    const kzrv::Params p = params(sets->data() + 14 * j);
    const kzrv::RefinedResidual r(p);
    refined_evals += kzrv::solve_refined(p, tol).evaluations;
    const double lo = r.value(0.0).residual != r.value(0.0).residual
                          ? kzrv::search_start_above_zero : 0.0;
    kzrv::newton_bracket([&](double x) {
      points->emplace_back(r, x);
      return r(x);
    }, lo, 1.0, tol);
    int calls = 0;
    const kzrv::PreparedResidual legacy(p);
    kzrv::zeroin([&](double x) { ++calls; return legacy(x).residual; }, lo, 1.0, tol, tol);
    legacy_evals += calls;
  }
  refined_evals /= static_cast<double>(n);
  legacy_evals /= static_cast<double>(n);

  add("per_set/legacy", n, [sets, layout] {
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j)
      s += kzrv::solve_set(sets->data() + 14 * j, layout, {tol, kzrv::Method::legacy, 0, kzrv::Selection::bracket}, nullptr, nullptr).report.eq.x;
    return s;
  }, nullptr, {{"evals_per_set", legacy_evals}});
  add("per_set/refined", n, [sets, layout] {
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j)
      s += kzrv::solve_set(sets->data() + 14 * j, layout, {tol, kzrv::Method::refined, 0, kzrv::Selection::bracket}, nullptr, nullptr).report.eq.x;
    return s;
  }, nullptr, {{"evals_per_set", refined_evals}});
  // The same sets through solve_sets, the batch's path: four in step.
  struct Sum final : kzrv::SolutionSink {
    double s = 0.0;
    double* sens = nullptr;
    void row(std::int64_t, const kzrv::SetSolution& r) noexcept override { s += r.report.eq.x; }
    double* sensitivities(std::int64_t) noexcept override { return sens; }
  };
  add("per_set/refined_lanes", n, [sets, layout] {
    Sum sum;
    kzrv::solve_sets(0, n, sets->data(), layout,
                     {tol, kzrv::Method::refined, 0, kzrv::Selection::bracket}, sum);
    return sum.s;
  }, nullptr, {{"evals_per_set", refined_evals}});
  add("per_set/refined_lanes+sensitivities", n, [sets, layout] {
    Sum sum;
    double sens[kzrv::sensitivity_count];
    sum.sens = sens;
    kzrv::solve_sets(0, n, sets->data(), layout,
                     {tol, kzrv::Method::refined, 0, kzrv::Selection::bracket}, sum);
    return sum.s + sens[0];
  }, nullptr, {{"evals_per_set", refined_evals}});
  double fine_evals = 0.0;
  for (std::size_t j = 0; j < n; ++j)
    fine_evals += kzrv::solve_refined(params(sets->data() + 14 * j), 1e-14).evaluations;
  fine_evals /= static_cast<double>(n);
  add("per_set/refined_tol=1e-14", n, [sets, layout] {
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j)
      s += kzrv::solve_set(sets->data() + 14 * j, layout, {1e-14, kzrv::Method::refined, 0, kzrv::Selection::bracket}, nullptr, nullptr).report.eq.x;
    return s;
  }, nullptr, {{"evals_per_set", fine_evals}});
  add("per_set/refined+sensitivities", n, [sets, layout] {
    double s = 0.0, sens[kzrv::sensitivity_count];
    for (std::size_t j = 0; j < n; ++j) {
      s += kzrv::solve_set(sets->data() + 14 * j, layout, {tol, kzrv::Method::refined, 0, kzrv::Selection::bracket}, nullptr, sens).report.eq.x;
      s += sens[0];
    }
    return s;
  }, nullptr, {{"evals_per_set", refined_evals}});
  const std::size_t m = points->size();
  add("refined_residual/with_slope", m, [points] {
    double s = 0.0;
    for (const auto& [r, x] : *points) s += r(x).slope;
    return s;
  });
  add("refined_residual/value", m, [points] {
    double s = 0.0;
    for (const auto& [r, x] : *points) s += r.value(x).residual;
    return s;
  });
  add("refined_residual/partials", m, [points] {
    double s = 0.0;
    for (const auto& [r, x] : *points) s += r.partials(x).dr[0];
    return s;
  });
}

}  // namespace kzrv_bench
