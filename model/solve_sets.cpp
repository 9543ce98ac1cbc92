#include "model/solve_sets.hpp"

#include "model/refined_lanes.hpp"
#include "model/validate.hpp"

namespace kzrv {

void solve_sets(std::int64_t first, std::int64_t last, const double* psets, const Layout& layout,
                const SolveOptions& options, SolutionSink& out) noexcept {
  auto one = [&](std::int64_t j) {
    out.row(j, solve_set(psets + j * pset_size, layout, options, nullptr, out.sensitivities(j)));
  };
  if (options.method != Method::refined || options.select != Selection::bracket) {
    for (std::int64_t j = first; j < last; ++j) one(j);
    return;
  }
  // The admissible sets go to the lanes; the others get solve_set's row
  // at once.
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
        out.row(j, solved_set(code, residual, r, out.sensitivities(j)));
      });
}

}  // namespace kzrv
