// The accuracy of the normal kernels: the worst error each one shows over
// its high-precision reference table (tests/reference/, from mpmath),
// rounded up.  The heads of the kernels cite these bounds and their tests
// check them, printing the worst error they meet.
#pragma once

namespace kzrv {

// Phi (normal/phid.cpp): absolute error over every z (measured 1.1e-16);
// relative error of the lower tail Phi(-b) for b <= 3 (measured 1.6e-14)
// and for 3 < b <= 37 (measured 8.6e-9: the rational approximation near
// its split and the four-term continued fraction beyond it control the
// absolute error, not the relative one).
inline constexpr double phid_abs_error = 3e-16;
inline constexpr double phid_rel_error_central = 5e-14;
inline constexpr double phid_rel_error_tail = 1.5e-8;

// The five-point bivariate method (normal/bvn.cpp): absolute error
// (measured 1.29e-7 just below |r| = 0.8).
inline constexpr double bvn_abs_error = 1.5e-7;

// The refined bivariate method (normal/bvnd.cpp): absolute error in every
// regime (measured 2.4e-16).
inline constexpr double bvnd_abs_error = 3e-16;

// The closed-form partials of the upper bivariate probability
// (normal/upper_partials.cpp): relative error (measured 1.8e-14 for
// |r| < 0.925, 1.7e-13 as |r| approaches 1).
inline constexpr double upper_partials_rel_error = 3e-13;

// The upper tail Q(z) and its logarithm (normal/normal_tail.cpp): relative
// error of Q where it is a normal double, and of log Q everywhere (the
// smaller of its absolute and relative error).
inline constexpr double normal_upper_rel_error = 1e-15;

// The refined method in the tails (tests/unit/tails_test.cpp, against
// mpmath, pa(x*) from 1e-35 to 1e-227, pr to 1e-167, 1 - pa to 1e-40):
// pr, pc, pfn, pa and the complements 1 - pr, 1 - pa relative to their
// values where these are normal doubles (measured 3.1e-14), and their
// logarithms (the smaller of absolute and relative error; measured
// 3.6e-16) also where the probabilities underflow, down to 1e-1000 and
// below.  The limits k are taken back from their rounding
// (model/refined_residual.cpp): without that, a few ulps of k move L by
// about k^2 eps relatively (1.4e-13 measured at pa = 1e-227).  The
// bivariate kernel alone, in its tail forms, the orthants beside them and
// its conditional form between them, holds the same bound.
inline constexpr double refined_tail_rel_error = 1e-13;
// x* at tolerance 0 against the exact root where pa(x*) >= 1e-300
// (measured 4.4e-16; 3.2e-15 at pa = 7e-62 before the limits were taken
// back from their rounding).
inline constexpr double refined_tail_x_error = 1e-15;

// The trivariate normal (normal/tvnd.cpp): absolute error (measured
// 3.3e-16).
inline constexpr double tvnd_abs_error = 5e-16;

// The trivariate normal by Plackett's identity along a path of matrices
// (normal/trivariate_plackett.cpp), libkzrv's: absolute error over the
// ordinary and the hard tables (|r| near 1, nearly singular matrices,
// tails).
inline constexpr double trivariate_abs_error = 3e-16;

}  // namespace kzrv
