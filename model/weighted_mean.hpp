// The mean of a weighted form, m = wa a + wb b - c, with wa + wb = 1: B's
// weighted value less its threshold (a = mwb, b = mvb, c = mcb, wa = x), or
// A's weighted value less its threshold (a = mva, b = the mean of the
// weighted value, c = msa).
//
// Summed as written, m carries a rounding error of up to about
//   e = 2^-51 (|wa a| + |wb b| + |c|),
// which swamps m itself when a, b and c are large and nearly equal (all
// three at 1e155, say, where m is 0 and e is 1e139): the standardised
// value m / sd, an ordinary number, comes out as noise of size e / sd.
// By differences,
//   m = wa (a - c) + wb (b - c),
// each difference is exact where its operands are within a factor of two
// (Sterbenz) and otherwise has a relative error of one rounding, so m is
// accurate relative to the scale of the differences, not of a, b and c.
// Where a difference overflows (operands of opposite signs near DBL_MAX)
// the halves are taken first; m / 2 is then what is formed, and m is
// infinite only where the exact m is beyond DBL_MAX.
#pragma once

#include <cmath>

namespace kzrv {

inline double mean_by_differences(double wa, double a, double wb, double b, double c) noexcept {
  const double m = wa * (a - c) + wb * (b - c);
  if (std::isfinite(m) || !(std::isfinite(a) && std::isfinite(b) && std::isfinite(c))) return m;
  return 2.0 * (wa * (0.5 * a - 0.5 * c) + wb * (0.5 * b - 0.5 * c));
}

// The five-point method's mean: summed as written wherever its rounding
// error e is below 1e-8 sd (its effect on a probability, at most
// 0.4 e / sd = 4e-9, is then far below the method's own 1.5e-7: means up
// to about 1e7 deviations), so that every such set keeps its value bit for
// bit; by differences elsewhere (and for sd = 0, where only the sign of m
// counts).
inline double legacy_mean(double wa, double a, double wb, double b, double c,
                          double sd) noexcept {
  const double m = wa * a + wb * b - c;
  const double e = 0x1p-51 * (std::fabs(wa * a) + std::fabs(wb * b) + std::fabs(c));
  return e <= 1e-8 * sd ? m : mean_by_differences(wa, a, wb, b, c);
}

}  // namespace kzrv
