#include "model/refined_set.hpp"

#include <cmath>

#include "model/refined_equilibrium.hpp"
#include "model/validate.hpp"

namespace kzrv {

SetSolution solve_set_refined(const double* pset, const Layout& layout, double tol,
                              double* sensitivities) noexcept {
  const std::int32_t code = check_set(pset, layout);
  if (code < 0) {
    if (sensitivities != nullptr)
      for (int i = 0; i < sensitivity_count; ++i) sensitivities[i] = std::nan("");
    return solve_set(pset, layout, tol);  // the invalid row, as for the legacy method
  }
  const Params p = resolve(pset, layout);
  const RefinedReport r = solve_refined(p, tol);
  if (sensitivities != nullptr) solve_sensitivities(RefinedResidual(p), r, sensitivities);
  return SetSolution{code, r.report};
}

}  // namespace kzrv
