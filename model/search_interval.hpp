// Where the search for an equilibrium starts.
//
// r(x) = x - posterior is NaN where party A never acts: at x = 0 when
// party B never responds there (mvb < mcb) and A acts on the means and
// does not (mva < msa), and, when B's response underflows, on a stretch
// of small beliefs beyond 0.  The search interval is [lo, 1] with lo the
// first belief where r is a number:
//
//   lo = 0 when r(0) is a number;
//   lo = 2^-1022, the smallest normal double, when r is a number there
//     (pr is then already Phi((mvb - mcb) / sd(v_B)) > 0);
//   otherwise, when r(1) is a number, lo is the smallest double in
//     (2^-1022, 1] at which r is a number, found by bisection on the bits
//     of the doubles between the NaN end and 1 (positive doubles are
//     ordered like their bit patterns, so at most 62 halvings find the
//     exact boundary of a stretch of NaN beliefs that starts at 0);
//   when r is NaN at 2^-1022 and at 1 too, r has no defined end: the set
//     has no equilibrium to report (undefined), and lo stays 2^-1022.
//
// The usual cases cost one evaluation (two when r(0) is NaN), each of
// whose values goes on to the root finder, so nothing is evaluated twice.
#pragma once

#include <bit>
#include <cstdint>

namespace kzrv {

// The smallest normal double, the first end tried above 0.
inline constexpr double search_start_above_zero = 2.2250738585072014e-308;  // 2^-1022

template <class Point>
struct SearchInterval {
  double lo;         // the lower end of the search
  Point at_lo;       // the residual there
  bool nan_at_zero;  // r(0) is NaN
  bool defined;      // r is a number at lo
};

// eval(x) returns a point whose .residual is r(x).
template <class Eval>
auto search_interval(const Eval& eval) noexcept -> SearchInterval<decltype(eval(0.0))> {
  using Point = decltype(eval(0.0));
  auto is_number = [](const Point& v) { return v.residual == v.residual; };
  const Point at_zero = eval(0.0);
  if (is_number(at_zero)) return {0.0, at_zero, false, true};
  const Point at_min = eval(search_start_above_zero);
  if (is_number(at_min)) return {search_start_above_zero, at_min, true, true};
  Point at_hi = eval(1.0);
  if (!is_number(at_hi)) return {search_start_above_zero, at_min, true, false};
  std::uint64_t nan_bits = std::bit_cast<std::uint64_t>(search_start_above_zero);
  std::uint64_t number_bits = std::bit_cast<std::uint64_t>(1.0);
  while (number_bits - nan_bits > 1) {
    const std::uint64_t mid = nan_bits + (number_bits - nan_bits) / 2;
    const Point at_mid = eval(std::bit_cast<double>(mid));
    if (is_number(at_mid)) {
      number_bits = mid;
      at_hi = at_mid;
    } else {
      nan_bits = mid;
    }
  }
  return {std::bit_cast<double>(number_bits), at_hi, true, true};
}

}  // namespace kzrv
