// The special values that the tests, the fuzz targets and the benchmarks
// feed to the routines: the edges of double arithmetic (NaN of both signs,
// the infinities, signed zeros, denormals, the largest doubles, values
// whose squares or products overflow) and the switch points of the normal
// kernels on both sides, taken from the kernels' own headers.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

#include "normal/bvn.hpp"
#include "normal/bvnd.hpp"
#include "normal/phid.hpp"
#include "normal/tvnd.hpp"

namespace kzrv::test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double denorm = std::numeric_limits<double>::denorm_min();

// 64 values; the fuzz targets select them by index (fuzz/make_seeds.py
// names some indices), so the order is fixed.  Beside a switch point
// stands the double after it (37.00000000000001, 7.0710678118654755), and
// 2.2250738585072009e-308 is the largest denormal.
inline constexpr double special_values[64] = {
    nan, -nan, inf, -inf, 0.0, -0.0, 1.0, -1.0,
    DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, denorm, -denorm,
    2.2250738585072009e-308, 1e-300,
    1e300, -1e300, 1e200, -1e200, 1.5e154, -1.5e154, 1e20, -1e20,
    phid_tail_cutoff, -phid_tail_cutoff, 37.00000000000001, -37.00000000000001, 38.0, -38.0,
    -trivariate::lower_end, trivariate::lower_end,
    phid_split, -phid_split, 7.0710678118654755, -7.0710678118654755,
    bvn_arcsine_below, -bvn_arcsine_below, bvnd_arcsine_below, -bvnd_arcsine_below,
    bvnd_six_points_below, -bvnd_six_points_below, bvnd_twelve_points_below,
    -bvnd_twelve_points_below, 0.5, -0.5, 0.9999999999999999, -0.9999999999999999,
    1.0000000000000002, -1.0000000000000002, 2.0, -2.0, 100.0, -100.0, 0.25, 1e-8,
    1e-150, -1e-150, 1.5, -1.5, 1e10, -1e10, 0.1, 0.2};

// A cross-section of the edges of arithmetic, for tests that try every
// pair or triple of values in one call: NaN of both signs, the infinities,
// signed zeros, denormals, huge values and two ordinary ones.
inline constexpr double arithmetic_edges[16] = {
    nan, -nan, inf, -inf, 0.0, -0.0, denorm, -denorm, DBL_MIN / 4, 1e300, -1e300,
    DBL_MAX, -DBL_MAX, 1e200, 0.5, -1.0};

// Integer arguments at the edges of int32 and of the sizes the routines
// take (14, the number of parameters; 46341, the first n whose n^2
// overflows).
inline constexpr std::int32_t special_ints[16] = {
    0, -1, 1, 2, 3, 14, 15, -5,
    std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max() - 1, std::numeric_limits<std::int32_t>::min() + 1,
    46341, 46342, 4, 7};

}  // namespace kzrv::test
