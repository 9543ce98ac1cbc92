// The selection rules beside today's default, per set and in one run: the
// default solve (refined, lowest), highest, the refined bracket solve and
// the legacy bracket solve (the default before the rules) on the same
// seeded sets, with the shares of lowest and highest answered by the
// bracket solve's proven root and reported unestablished; and follow from the previous iterate of an optimiser's step
// (every quantity moved by about 1e-3 of its scale) beside a bracket solve
// of the same sets.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "bench/common.hpp"
#include "model/solve_set.hpp"
#include "model/validate.hpp"

namespace kzrv_bench {
namespace {

constexpr double tol = 1e-10;
constexpr std::size_t n = 10000;

using kzrv::Method;
using kzrv::Selection;

double solve_all(const std::vector<double>& sets, Method m, Selection s, std::int64_t grid = 1000,
                 const std::vector<double>* starts = nullptr,
                 const std::vector<double>* x0 = nullptr) {
  const kzrv::Layout layout = kzrv::Layout::standard();
  double sum = 0.0;
  for (std::size_t j = 0; j < sets.size() / 14; ++j) {
    const kzrv::FollowStart start{starts == nullptr ? nullptr : starts->data() + 14 * j,
                                  x0 == nullptr ? 0.0 : (*x0)[j]};
    sum += kzrv::solve_set(sets.data() + 14 * j, layout, {tol, m, grid, s},
                           starts == nullptr ? nullptr : &start, nullptr)
               .report.eq.x;
  }
  return sum;
}

}  // namespace

// Of the sets, the shares that lowest (highest) answers by the bracket
// solve's proven root, and that it reports unestablished.
std::vector<std::pair<std::string, double>> shares(const std::vector<double>& sets,
                                                   Selection s) {
  const kzrv::Layout layout = kzrv::Layout::standard();
  double proven = 0.0, unestablished = 0.0;
  const std::size_t count = sets.size() / 14;
  for (std::size_t j = 0; j < count; ++j) {
    const kzrv::CheckedSet set = kzrv::check_set(sets.data() + 14 * j, layout);
    const kzrv::RefinedResidual residual(set.p);
    const kzrv::SelectedRefined r =
        kzrv::select_refined(residual, {tol, Method::refined, 1000, s}, nullptr, 0.0);
    proven += r.by_bracket ? 1.0 : 0.0;
    unestablished += r.r.report.status == kzrv::Status::unestablished ? 1.0 : 0.0;
  }
  return {{"by_proof", proven / static_cast<double>(count)},
          {"unestablished", unestablished / static_cast<double>(count)}};
}

void register_selection() {
  auto sets = std::make_shared<std::vector<double>>(kzrv::sets::random_valid_sets(n, 45));
  for (const auto& [name, m, s] :
       {std::tuple{"select/legacy_bracket", Method::legacy, Selection::bracket},
        std::tuple{"select/refined_lowest", Method::refined, Selection::lowest},
        std::tuple{"select/refined_lowest_grid100", Method::refined, Selection::lowest},
        std::tuple{"select/refined_highest", Method::refined, Selection::highest},
        std::tuple{"select/refined_bracket", Method::refined, Selection::bracket}}) {
    const Method method = m;
    const Selection select = s;
    const std::int64_t grid = std::string(name).find("grid100") != std::string::npos ? 100 : 1000;
    const bool extreme =
        method == Method::refined && (select == Selection::lowest || select == Selection::highest);
    add(name, n, [sets, method, select, grid] { return solve_all(*sets, method, select, grid); },
        nullptr, extreme && grid == 1000 ? shares(*sets, select)
                                         : std::vector<std::pair<std::string, double>>{});
  }

  // An optimiser's step: the start sets are the sets, the targets the sets
  // with each quantity moved by 1e-3 (1 + |value|) times a seeded sign, kept
  // where still valid; x0 the start's lowest equilibrium.
  auto starts = std::make_shared<std::vector<double>>();
  auto targets = std::make_shared<std::vector<double>>();
  auto x0 = std::make_shared<std::vector<double>>();
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  const kzrv::Layout layout = kzrv::Layout::standard();
  for (std::size_t j = 0; j < n; ++j) {
    const double* s = sets->data() + 14 * j;
    double t[14];
    for (int q = 0; q < 14; ++q) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const double sign = (state >> 63) != 0 ? 1.0 : -1.0;
      t[q] = s[q] + sign * 1e-3 * (1.0 + std::fabs(s[q]));
    }
    if (kzrv::check_set(t, layout).code < 0) continue;
    const kzrv::SetSolution at =
        kzrv::solve_set(s, layout, {tol, Method::refined, 1000, Selection::lowest}, nullptr, nullptr);
    if (at.report.status != kzrv::Status::root) continue;
    starts->insert(starts->end(), s, s + 14);
    targets->insert(targets->end(), t, t + 14);
    x0->push_back(at.report.eq.x);
  }
  const std::size_t m = x0->size();
  add("select/follow_step", m, [starts, targets, x0] {
    return solve_all(*targets, Method::refined, Selection::follow, 1000, starts.get(), x0.get());
  }, nullptr, {{"sets", static_cast<double>(m)}});
  add("select/refined_bracket_step", m, [targets] {
    return solve_all(*targets, Method::refined, Selection::bracket);
  }, nullptr, {{"sets", static_cast<double>(m)}});
}

}  // namespace kzrv_bench
