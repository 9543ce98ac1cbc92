#include "model/solve_sets.hpp"

#include <cmath>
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
  const bool selected = options.select == Selection::bracket ||
                        options.select == Selection::lowest ||
                        options.select == Selection::highest;
  if (options.method != Method::refined || !selected || last - first < lanes_from) {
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
    SelectedRefined s;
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
      if (!has_sensitivities(w.s.r)) continue;
      x[i] = w.s.r.report.eq.x;
      known[i] = &w.s.r.at;
      wanted |= 1u << i;
    }
    ResidualPartials at[4];
    if (wanted != 0) lanes.partials(x, known, wanted, at);
    for (int i = 0; i < count; ++i) {
      const Waiting& w = waiting[i];
      out.row(w.j, selected_set(w.code, *w.residual, w.s, nullptr));
      solve_sensitivities(*w.residual, w.s.r, out.sensitivities(w.j),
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
        // The selection from the bracket solve (lowest and highest prove
        // its root extreme, or walk).
        const SelectedRefined s = select_refined(residual, options, nullptr, NAN, &r);
        if (out.sensitivities(j) == nullptr)
          return out.row(j, selected_set(code, residual, s, nullptr));
        Waiting& w = waiting[count++];
        w.j = j;
        w.code = code;
        w.residual.emplace(residual);
        w.s = s;
        if (count == 4) flush();
      });
  flush();
}

}  // namespace kzrv
