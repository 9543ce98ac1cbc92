#pragma once

namespace kzrv {

// Q(z) = P(X > z) for standard normal X, relative-accurate over the whole
// range where it is a normal double (normal_tail.cpp).
double normal_upper(double z) noexcept;

// log Q(z) for every z, finite far beyond the underflow of Q (z up to
// about 1e154, where z^2 overflows).
double log_normal_upper(double z) noexcept;

}  // namespace kzrv
