#pragma once

namespace kzrv {

// Bivariate upper probability P(X > h, Y > k) for standard normal X and Y
// with correlation r, refined method (absolute error about 1e-15).
double bvnd(double h, double k, double r) noexcept;

// The switches in |r|: Gauss-Legendre with 6 points below the first, 12
// below the second, 20 above; the arcsine form below the third, from it on
// the correction relative to perfect correlation.
inline constexpr double bvnd_six_points_below = 0.3;
inline constexpr double bvnd_twelve_points_below = 0.75;
inline constexpr double bvnd_arcsine_below = 0.925;

// A first limit h with Phi(-h), for many calls with the same h.
struct BvndLimit {
  double h;
  double phid_mh;  // phid(-h)
};

BvndLimit prepare_bvnd_limit(double h) noexcept;

// bvnd(h.h, k, r) bit for bit, without recomputing Phi(-h).
double bvnd(const BvndLimit& h, double k, double r) noexcept;

}  // namespace kzrv
