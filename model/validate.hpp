#pragma once

#include <cstdint>

#include "model/parameters.hpp"

namespace kzrv {

// Result codes of the validation of a parameter set.
inline constexpr std::int32_t valid_set = 1;
inline constexpr std::int32_t bad_variance = -1;        // a variance below 0
inline constexpr std::int32_t bad_va_degenerate = -2;   // var v_A = 0 but a covariance is not
inline constexpr std::int32_t bad_corr_va_aa = -3;      // |corr(v_A, a_A)| > 1
inline constexpr std::int32_t bad_corr_va_wa = -4;      // |corr(v_A, w_A)| > 1
inline constexpr std::int32_t bad_corr_aa_wa = -5;      // |corr(a_A, w_A)| > 1
inline constexpr std::int32_t bad_corr_vb_wb = -6;      // |corr(v_B, w_B)| > 1
inline constexpr std::int32_t bad_not_psd = -7;         // party A's covariance not PSD
inline constexpr std::int32_t bad_layout = -8;          // a position outside 1..14
inline constexpr std::int32_t bad_nonfinite = -9;       // a value is NaN or infinite

// Code of a resolved set: 1, or -1 to -7.
std::int32_t validate(const Params& p) noexcept;

// Code of a host's set under a layout: -8 when a position of the layout
// lies outside 1..14 (nothing is read then), else validate(resolve(...)).
std::int32_t validate(const double* pset, const Layout& layout) noexcept;

// The code of a set that is to be solved: -8 for a bad layout, -9 when a
// quantity the layout reads is not a finite number (no test of the
// second moments means anything then), else validate(resolve(...)).
std::int32_t check_set(const double* pset, const Layout& layout) noexcept;

}  // namespace kzrv
