#pragma once

namespace kzrv {

// Bivariate upper probability L(h, k, r) = P(X > h, Y > k) for standard
// normal X, Y with correlation r, by the five-point method (absolute error
// of the order of 1e-8, at most about 1.3e-7 just below |r| = 0.8).
double bvn(double h, double k, double r) noexcept;

// |r| below which the arcsine form is taken, from which the correction
// relative to perfect correlation.
inline constexpr double bvn_arcsine_below = 0.8;

// A first limit h with the pieces of the method that depend on it alone,
// h^2 and Phi(-h), for many calls with the same h.
struct BvnLimit {
  double h;
  double hh;       // h * h
  double phid_mh;  // phid(-h)
};

BvnLimit prepare_bvn_limit(double h) noexcept;

// bvn(h.h, k, r) bit for bit, without recomputing h^2 and Phi(-h).
double bvn(const BvnLimit& h, double k, double r) noexcept;

}  // namespace kzrv
