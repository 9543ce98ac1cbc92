// The residual r(x) = x - posterior(pr(x)) of a parameter set satisfies
// r(0) <= 0 <= r(1) wherever it is defined, so [0, 1] holds an odd number
// of sign changes (counted with exact zeros), and the solve finds one of
// them.  Several equilibria arise where pr(x) rises steeply across a range
// of beliefs over which the posterior moves from below to above the
// diagonal; an exact zero at belief 0 arises where the posterior at the
// fixed response pr(0) is 0 (A's w_A without variance below s_A, with
// pr(0) = 1), beside an interior root.
#include "model/equilibria.hpp"

#include "model/refined_equilibrium.hpp"

namespace kzrv {

Status refined_root_status(const RefinedPoint& at, double tol) noexcept {
  const Status s =
      classify_root(true, at.residual, at.pa, tol, at.slope, refined_error, Place::inside);
  return s == Status::root && !(std::fabs(at.slope) > 0.0) ? Status::flat : s;
}

namespace {

void write_root(double* root, double x, double pr, double pa, double r) noexcept {
  root[0] = x;
  root[1] = pr;
  root[2] = pa;
  root[3] = r;
}

}  // namespace

std::int64_t find_equilibria(const Params& p, double tol, std::int64_t intervals, double* out,
                             std::int64_t capacity) noexcept {
  std::int64_t k = 0;
  const PreparedResidual residual(p);
  scan_legacy(residual, tol, intervals, [&](double x, const Residual& at, Status, bool) {
    if (k < capacity) write_root(out + 4 * k, x, at.pr, at.pa, at.residual);
    ++k;
  });
  return k;
}

std::int64_t find_equilibria_refined(const Params& p, double tol, std::int64_t intervals,
                                     double* out, std::int64_t capacity,
                                     double* sensitivities) noexcept {
  std::int64_t k = 0;
  const RefinedResidual residual(p);
  scan_refined(residual, tol, intervals,
               [&](double x, const RefinedPoint& at, Status s, bool at_end) {
                 if (k < capacity) {
                   write_root(out + 4 * k, x, at.pr, at.pa, at.residual);
                   if (sensitivities != nullptr)
                     root_sensitivities(residual, x, at, s, at_end,
                                        sensitivities + sensitivity_count * k);
                 }
                 ++k;
               });
  return k;
}

}  // namespace kzrv
