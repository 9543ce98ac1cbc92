#include "model/root_exclusion.hpp"

#include "model/report.hpp"

namespace kzrv {

Exclusion exclude_roots(const Params&, double, double, double r_a, double r_b) noexcept {
  const bool same_sign = (r_a > 0.0 && r_b > 0.0) || (r_a < 0.0 && r_b < 0.0);
  return same_sign ? Exclusion::evidence : Exclusion::undecided;
}

}  // namespace kzrv
