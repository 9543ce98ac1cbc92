// Partials of L(h, k, r) = P(X > h, Y > k) in closed form.
//
// Given X = h, Y is normal with mean r h and variance 1 - r^2, so
//   dL/dh = -phi(h) Phi((r h - k) / sqrt(1 - r^2)),
//   dL/dk = -phi(k) Phi((r k - h) / sqrt(1 - r^2))      (by symmetry),
// and Plackett's identity gives
//   dL/dr = phi2(h, k; r)
//         = exp(-(h^2 - 2 r h k + k^2) / (2 (1 - r^2))) / (2 pi sqrt(1 - r^2)).
//
// Near |r| = 1 each of these is a ratio of two small quantities, and the
// forms above lose every digit to cancellation.  With s = sign(r) they are
// rewritten so that the small factors appear explicitly:
//   1 - r^2           = (1 - r)(1 + r),
//   r h - k           = s (h - s k) - (1 - |r|) s h,
//   h^2 - 2 r h k + k^2 = (h - s k)^2 + 2 (1 - |r|) s h k,
// each of which is accurate to a few ulps of its largest term.  The
// conditional Phi is taken from erfc, Phi(z) = erfc(-z / sqrt(2)) / 2,
// which keeps its relative accuracy deep in the lower tail (phid's tail
// range is good to about 1e-8 there); the results then carry the relative
// accuracy of exp and erfc: a few 1e-14, and up to 1.7e-13 as |r|
// approaches 1, where the small factors themselves carry a few ulps
// (upper_partials_rel_error = 3e-13, accuracy.hpp).
//
// At |r| >= 1 (taken as r = +-1) L is Phi(-max(h, k)) or
// max(0, Phi(-h) - Phi(k)): dL/dh and dL/dk are those of the active
// branch, half of it where the two branches meet (the limit of the
// formula above as |r| -> 1), and dL/dr is 0 except on that line, where
// the density is unbounded and +inf is returned.  An infinite limit
// leaves L locally constant or univariate in the other limit, whatever r
// is (a NaN r included).  Otherwise a NaN argument gives NaN partials.
// Huge finite limits can overflow h^2 and give NaN; the model's limits
// stay far below.
#include "normal/upper_partials.hpp"

#include <cmath>


namespace kzrv {
namespace {

constexpr double inv_sqrt_2pi = 0.3989422804014327;  // 1 / sqrt(2 pi)

inline double density(double z) noexcept { return inv_sqrt_2pi * std::exp(-0.5 * z * z); }

template <bool with_dh>
UpperPartials partials(double h, double k, double r) noexcept {
  // An infinite limit makes L locally constant (+inf: 0) or univariate
  // (-inf: Phi of the other limit), whatever r is.
  if (h == INFINITY || k == INFINITY) return UpperPartials{0.0, 0.0, 0.0};
  if (h == -INFINITY) return UpperPartials{0.0, std::isinf(k) ? 0.0 : -density(k), 0.0};
  if (k == -INFINITY) return UpperPartials{with_dh ? -density(h) : 0.0, 0.0, 0.0};
  if (std::isnan(h) || std::isnan(k) || std::isnan(r)) {
    const double nan = std::nan("");
    return UpperPartials{nan, nan, nan};
  }
  if (std::fabs(r) >= 1.0) {
    // r = +1: the larger limit binds; r = -1: mass only where h + k < 0.
    const double sgn = r < 0.0 ? -1.0 : 1.0;
    const double ph = with_dh ? density(h) : 0.0;
    const double pk = density(k);
    const double d = sgn > 0.0 ? h - k : -(h + k);
    double wh, wk;
    if (sgn > 0.0) {
      wh = d > 0.0 ? 1.0 : d < 0.0 ? 0.0 : 0.5;
      wk = 1.0 - wh;
    } else {
      wh = wk = d > 0.0 ? 1.0 : d < 0.0 ? 0.0 : 0.5;
    }
    const double dr = d == 0.0 ? INFINITY : 0.0;
    return UpperPartials{-ph * wh, -pk * wk, dr};
  }
  UpperPartials out;
  detail::upper_partials_inside<with_dh>(h, k, r, out.dh, out.dk, out.dr);
  return out;
}

}  // namespace

UpperPartials upper_partials(double h, double k, double r) noexcept {
  return partials<true>(h, k, r);
}

UpperPartials upper_partials_kr(double h, double k, double r) noexcept {
  return partials<false>(h, k, r);
}

}  // namespace kzrv
