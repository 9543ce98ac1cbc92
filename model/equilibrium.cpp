// The equilibrium belief is the root finder's answer with the one
// tolerance as both its absolute and relative part.  With probabilities in
// [0, 1], r(0) = -posterior <= 0 <= 1 - posterior = r(1): the ends bracket
// a zero unless r is NaN at one of them; where r(0) is NaN the search
// starts just above 0 (root_search.hpp).
#include "model/equilibrium.hpp"

#include "model/root_search.hpp"

namespace kzrv {

Residual equilibrium_residual(double x, const Params& p) noexcept {
  return PreparedResidual(p)(x);
}

Equilibrium solve_equilibrium(const Params& p, double tol) noexcept {
  const PreparedResidual residual(p);
  const RootSearch s = search_root(residual, tol);
  return Equilibrium{s.x, s.at.pr, s.at.pa, residual.prior()};
}

}  // namespace kzrv
