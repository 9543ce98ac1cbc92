#include "model/solve_set.hpp"

#include <limits>

#include "model/validate.hpp"

namespace kzrv {

SetSolution invalid_set(std::int32_t code) noexcept {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  return SetSolution{code, EquilibriumReport{Equilibrium{nan, nan, nan, nan}, nan, false, false,
                                             Status::invalid}};
}

SetSolution solve_set(const double* pset, const Layout& layout, double tol) noexcept {
  const std::int32_t code = check_set(pset, layout);
  if (code < 0) return invalid_set(code);
  return SetSolution{code, report_equilibrium(resolve(pset, layout), tol)};
}

}  // namespace kzrv
