#pragma once

#include <cmath>

#include "normal/exp_lanes.hpp"

namespace kzrv {

// The partial derivatives of L(h, k, r) = P(X > h, Y > k), X and Y
// standard normal with correlation r.
struct UpperPartials {
  double dh;  // dL/dh
  double dk;  // dL/dk
  double dr;  // dL/dr, the bivariate density phi2(h, k; r)
};

UpperPartials upper_partials(double h, double k, double r) noexcept;

// dL/dk and dL/dr alone (dh is left 0), for a first limit that is held
// fixed: the same values as upper_partials at about two thirds of the cost.
UpperPartials upper_partials_kr(double h, double k, double r) noexcept;

namespace detail {

// The partials at finite h and k and |r| < 1 (upper_partials.cpp), on a
// double or on four lanes (exp_lanes.hpp; the library calls made for the
// lanes of `live` only): dL/dh (with_dh; else left 0), dL/dk and dL/dr.
template <bool with_dh, class V>
[[gnu::always_inline]] inline void upper_partials_inside(V h, V k, V r, V& dh, V& dk, V& dr,
                                                         unsigned live = 15u) noexcept {
  constexpr double inv_sqrt_2pi = 0.3989422804014327;  // 1 / sqrt(2 pi)
  constexpr double inv_2pi = 0.15915494309189535;      // 1 / (2 pi)
  constexpr double inv_sqrt2 = 0.7071067811865476;     // 1 / sqrt(2)
  auto exp = [](double z) { return std::exp(z); };
  auto erfc = [](double z) { return std::erfc(z); };
  const V sgn = lanes::pick(r < 0.0, V{} - 1.0, V{} + 1.0);
  const V ar = lanes::each([](double z) { return std::fabs(z); }, r);
  const V om = 1.0 - ar;
  const V sq = lanes::each([](double z) { return std::sqrt(z); }, (1.0 - r) * (1.0 + r));
  // The conditional upper tails Phi((r u - v) / sqrt(1 - r^2)).
  if constexpr (with_dh) {
    const V ph = inv_sqrt_2pi * lanes::each(exp, -0.5 * h * h, live);
    dh = -ph * (0.5 * lanes::each(erfc, -inv_sqrt2 * ((sgn * (h - sgn * k) - om * sgn * h) / sq),
                                  live));
  } else {
    dh = V{};
  }
  const V pk = inv_sqrt_2pi * lanes::each(exp, -0.5 * k * k, live);
  dk = -pk * (0.5 * lanes::each(erfc, -inv_sqrt2 * ((sgn * (k - sgn * h) - om * sgn * k) / sq),
                                live));
  const V dev = h - sgn * k;
  const V quad = dev * dev + 2.0 * om * sgn * h * k;
  dr = inv_2pi * lanes::each(exp, -0.5 * quad / ((1.0 - r) * (1.0 + r)), live) / sq;
}

}  // namespace detail

}  // namespace kzrv
