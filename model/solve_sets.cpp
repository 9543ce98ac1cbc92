#include "model/solve_sets.hpp"

#include <optional>

#include "model/refined_lanes.hpp"
#include "model/validate.hpp"

namespace kzrv {

void solve_sets(std::int64_t first, std::int64_t last, const double* psets, const Layout& layout,
                const SolveOptions& options, SolutionSink& out) noexcept {
  auto one = [&](std::int64_t j) {
    out.row(j, solve_set(psets + j * pset_size, layout, options, nullptr, out.sensitivities(j)));
  };
  // Fewer sets than lanes_from cost more in the lanes than one by one.
  constexpr std::int64_t lanes_from = 3;
  if (options.method != Method::refined || options.select != Selection::bracket ||
      last - first < lanes_from) {
    for (std::int64_t j = first; j < last; ++j) one(j);
    return;
  }
  // The admissible sets go to the lanes; the others get solve_set's row
  // at once.  Sets asked for their sensitivities wait, four at most, for
  // their partials at x*, evaluated together.
  struct Waiting {
    std::int64_t j;
    std::int32_t code;
    std::optional<RefinedResidual> residual;
    RefinedReport r;
  };
  Waiting waiting[4];
  int count = 0;
  RefinedLanes lanes;
  auto flush = [&] {
    double x[4] = {0.5, 0.5, 0.5, 0.5};
    const RefinedPoint* known[4] = {nullptr, nullptr, nullptr, nullptr};
    unsigned wanted = 0;
    for (int i = 0; i < count; ++i) {
      const Waiting& w = waiting[i];
      lanes.put(i, *w.residual);
      if (!has_sensitivities(w.r)) continue;
      x[i] = w.r.report.eq.x;
      known[i] = &w.r.at;
      wanted |= 1u << i;
    }
    ResidualPartials at[4];
    if (wanted != 0) lanes.partials(x, known, wanted, at);
    for (int i = 0; i < count; ++i) {
      const Waiting& w = waiting[i];
      out.row(w.j, solved_set(w.code, *w.residual, w.r, nullptr));
      solve_sensitivities(*w.residual, w.r, out.sensitivities(w.j),
                          wanted >> i & 1u ? &at[i] : nullptr);
    }
    count = 0;
  };
  std::int64_t next = first;
  solve_refined_lanes(
      options.tol,
      [&](std::int64_t& j, std::int32_t& code, Params& p) {
        for (; next < last; ++next) {
          const CheckedSet set = check_set(psets + next * pset_size, layout);
          if (set.code < 0) {
            one(next);
            continue;
          }
          j = next++;
          code = set.code;
          p = set.p;
          return true;
        }
        return false;
      },
      [&](std::int64_t j, std::int32_t code, const RefinedResidual& residual,
          const RefinedReport& r) {
        if (out.sensitivities(j) == nullptr)
          return out.row(j, solved_set(code, residual, r, nullptr));
        Waiting& w = waiting[count++];
        w.j = j;
        w.code = code;
        w.residual.emplace(residual);
        w.r = r;
        if (count == 4) flush();
      });
  flush();
}

}  // namespace kzrv
