#pragma once

namespace kzrv {

// Bivariate upper probability L(h, k, r) = P(X > h, Y > k) for standard
// normal X and Y with correlation r, by the arcsine form made rational
// (bivariate_rational.cpp): absolute error below 3e-16, and relative
// accuracy in the tails at r < 0 as well as r > 0.  The refined model's
// routine; the exported bvnd keeps its own.
double bivariate_rational(double h, double k, double r) noexcept;

// log L(h, k, r), relative-accurate where L underflows (down to L ~ 1e-1000
// and far below) in the tail forms, and log of bivariate_rational where
// that is at least log_direct_below.
double log_bivariate_rational(double h, double k, double r) noexcept;
inline constexpr double log_direct_below = 1e-280;

// The switches in |r| of the rational arcsine form: Gauss-Legendre with 4,
// 8, 12, 16 points below the first four bounds, 20 below the last; from
// it on the expansion about perfect correlation.
inline constexpr double rational_rule_below[4] = {0.085, 0.47, 0.73, 0.86};
inline constexpr double rational_arcsine_below = 0.95;
// At |r| < 1 and h + k > 0 the tail form from r = -1 (Gauss-Laguerre) when
// its reach rho = lambda w0 / 2 (bivariate_rational.cpp) is at least this.
inline constexpr double rational_laguerre_from = 10.0;

// A first limit h with P(X > h), for many calls with the same h.
struct RationalLimit {
  double h;
  double upper;  // P(X > h) = erfc(h / sqrt 2) / 2
};

RationalLimit prepare_rational_limit(double h) noexcept;

// bivariate_rational(h.h, k, r) bit for bit, without recomputing P(X > h).
double bivariate_rational(const RationalLimit& h, double k, double r) noexcept;

namespace detail {

// The parts, for the measurement of the switches (bench/rational_switches.cpp):
// the integral term of the arcsine form by the rule of `points` (4, 8, 12,
// 16 or 20) whatever r is, and the tail form whatever its reach (written
// to *reach when not null), for |r| < 1, r < 0, h + k > 0.
double rational_arcsine_integral(int points, double h, double k, double r) noexcept;
double rational_tail(double h, double k, double r, double* reach) noexcept;
// Whether bivariate_rational takes the tail form at (h, k, r).
bool rational_tail_taken(double h, double k, double r) noexcept;

// bivariate_rational by the code for the base of the architecture, never
// the AVX2 code: the two must agree bit for bit.
double bivariate_rational_base(double h, double k, double r) noexcept;

}  // namespace detail

}  // namespace kzrv
