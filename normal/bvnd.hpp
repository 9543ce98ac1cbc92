#pragma once

namespace kzrv {

// Bivariate upper probability P(X > h, Y > k) for standard normal X and Y
// with correlation r, refined method (absolute error about 1e-15).
double bvnd(double h, double k, double r) noexcept;

// A first limit h with Phi(-h), for many calls with the same h.
struct BvndLimit {
  double h;
  double phid_mh;  // phid(-h)
};

BvndLimit prepare_bvnd_limit(double h) noexcept;

// bvnd(h.h, k, r) bit for bit, without recomputing Phi(-h).
double bvnd(const BvndLimit& h, double k, double r) noexcept;

}  // namespace kzrv
