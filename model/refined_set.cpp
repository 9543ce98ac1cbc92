/*
 * Takes one raw parameter set through validation, resolution and the refined solve; the residual
 * prepared here serves both the solve and the sensitivities, which are computed from the solve's
 * report.
 */
#include "model/refined_set.hpp"

#include <cmath>

#include "model/refined_equilibrium.hpp"
#include "model/validate.hpp"

namespace kzrv {

SetSolution solve_set_refined(const double* pset, const Layout& layout, double tol,
                              double* sensitivities) noexcept {
  const std::int32_t code = check_set(pset, layout);
  if (code < 0) {
    // A rejected set still fills a requested array, so no stale values stay in it.
    if (sensitivities != nullptr)
      for (int i = 0; i < sensitivity_count; ++i) sensitivities[i] = std::nan("");
    return invalid_set(code);
  }
  const RefinedResidual residual(resolve(pset, layout));
  const RefinedReport r = solve_refined(residual, tol);
  if (sensitivities != nullptr) solve_sensitivities(residual, r, sensitivities);
  return SetSolution{code, r.report};
}

}  // namespace kzrv
