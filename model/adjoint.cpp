#include "model/adjoint.hpp"

#include <cmath>
#include <limits>

#include "model/search_interval.hpp"

namespace kzrv {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Derivative without_derivative(Derivative d, double* g) noexcept {
  for (int i = 0; i < quantity_count; ++i) g[i] = nan;
  return d;
}

}  // namespace

Derivative equilibrium_vjp(const RefinedResidual& residual, double x, bool x_fixed,
                           const double* cotangent, int outputs, double* g,
                           const RefinedPoint* known, const double* expected_residual) noexcept {
  const ResidualPartials d = residual.partials(x, known);
  if (expected_residual != nullptr && !(d.at.residual == *expected_residual))
    return without_derivative(Derivative::mismatch, g);
  const double slope = d.at.slope;
  if (!x_fixed && !(std::fabs(slope) >= fold_slope)) return without_derivative(Derivative::fold, g);
  const double c_x = cotangent[0];
  const double c_pr = outputs > 1 ? cotangent[1] : 0.0;
  const double c_pa = outputs > 2 ? cotangent[2] : 0.0;
  // A zero cotangent contributes nothing, also where a partial is not finite.
  const double cbar_pr = c_pa == 0.0 ? c_pr : c_pr + c_pa * d.dpa_dq;
  const double cbar_x = cbar_pr == 0.0 ? c_x : c_x + cbar_pr * d.dpr_dx;
  const double lambda = x_fixed || cbar_x == 0.0 ? 0.0 : -cbar_x / slope;
  for (int i = 0; i < quantity_count; ++i) {
    double s = lambda == 0.0 ? 0.0 : lambda * d.dr[i];
    if (cbar_pr != 0.0) s += cbar_pr * d.dpr[i];
    if (c_pa != 0.0) s += c_pa * d.dpa[i];
    g[i] = s;
  }
  return x_fixed ? Derivative::held : Derivative::smooth;
}

Derivative solved_vjp(const RefinedResidual& residual, const SolvedRow& row,
                      const double* cotangent, int outputs, double* g) noexcept {
  switch (row.status) {
    case Status::invalid:
    case Status::undefined: return without_derivative(Derivative::none, g);
    case Status::jump: return without_derivative(Derivative::jump, g);
    case Status::flat: return without_derivative(Derivative::fold, g);
    case Status::root:
    case Status::end: break;
    default: return without_derivative(Derivative::mismatch, g);  // not a status
  }
  const double x = row.x;
  bool fixed = row.status == Status::end || x == 0.0 || x == 1.0;
  if (!fixed && row.nan_at_zero) {
    auto without_slope = [&residual](double b) { return residual.without_slope(b); };
    fixed = x == search_interval(without_slope).lo;
  }
  return equilibrium_vjp(residual, x, fixed, cotangent, outputs, g, nullptr, &row.residual);
}

}  // namespace kzrv
