// isok_pset__ and solve_eq_kzrv__ on random parameter sets, registries,
// batch sizes and tolerances.
//
// The registry holds positions 1..14 most of the time, and now and then 0,
// 15, -5, INT_MAX, INT_MIN or duplicates.  The batch lies in a heap block of
// exactly 14 n doubles (a read beyond it is an AddressSanitizer report) and
// the results in 4 n doubles between guard cells.
//  - isok_pset__: one of 1, -1..-8; -8 exactly when a position is outside
//    1..14; the set is not written.
//  - solve_eq_kzrv__: n <= 0 writes nothing (g_pset neither); otherwise,
//    if any set is invalid, all 4 n results are -1 and g_pset holds the
//    first invalid set; else every column holds x* in [0, 1] and pr, pa,
//    prior in [0, 1] (pa up to the bivariate method's error) or NaN, pr
//    and pa equal to the residual routine's at x*, the prior equal to
//    get_pf_prior_kzrv__, and g_pset holds the last set.  Inputs unchanged,
//    guards intact.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"

namespace {

std::int32_t* const registry[14] = {
    &global_variables_MP_msa,  &global_variables_MP_mva,  &global_variables_MP_maa,
    &global_variables_MP_mwa,  &global_variables_MP_svva, &global_variables_MP_svaa,
    &global_variables_MP_svwa, &global_variables_MP_sawa, &global_variables_MP_swwa,
    &global_variables_MP_mcb,  &global_variables_MP_mvb,  &global_variables_MP_mwb,
    &global_variables_MP_svvb, &global_variables_MP_svwb};

constexpr double guard_value = -5.55e55;
constexpr int guard = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  init_kzrv_dll__();
  if (mode & 1) {
    // A permutation of the standard layout, then perhaps a few hostile entries.
    int perm[14];
    for (int i = 0; i < 14; ++i) perm[i] = i + 1;
    for (int i = 13; i > 0; --i) std::swap(perm[i], perm[in.byte() % (i + 1)]);
    for (int i = 0; i < 14; ++i) *registry[i] = perm[i];
  }
  if (mode & 2) {
    const int changes = 1 + in.byte() % 3;
    for (int c = 0; c < changes; ++c) *registry[in.byte() % 14] = in.integer(1, 14);
  }
  bool layout_ok = true;
  for (std::int32_t* r : registry) layout_ok = layout_ok && *r >= 1 && *r <= 14;

  const std::int32_t n = (mode & 4) ? in.integer(-3, 4) : static_cast<std::int32_t>(in.byte() % 4);
  if (n > 6) return 0;  // a host claiming a larger batch would pass that much
  const double tol = (mode & 8) ? in.real() : std::pow(10.0, -in.between(1.0, 16.0));

  const std::size_t sets = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::vector<double> psets(std::max<std::size_t>(14 * sets, 1));
  for (std::size_t j = 0; j < sets; ++j)
    for (int i = 0; i < 14; ++i) psets[14 * j + i] = fuzz::model_parameter(in, i);
  const std::vector<double> psets0 = psets;

  // isok_pset__ on every set.
  int first_invalid = -1;
  for (std::size_t j = 0; j < sets; ++j) {
    const std::int32_t code = isok_pset__(&psets[14 * j]);
    FUZZ_CHECK(code == 1 || (code >= -8 && code <= -1), code);
    FUZZ_CHECK((code == -8) == !layout_ok, code);
    if (code < 0 && first_invalid < 0) first_invalid = static_cast<int>(j);
  }

  std::vector<double> results(4 * sets + 2 * guard, guard_value);
  double g_before[14];
  for (int i = 0; i < 14; ++i) g_before[i] = kzrv_g_pset_data[i] = in.real();
  const std::int32_t n0 = n;
  const double tol0 = tol;
  solve_eq_kzrv__(&n, n > 0 ? psets.data() : nullptr, &tol, results.data() + guard);
  FUZZ_CHECK(n == n0 && fuzz::unchanged(tol, tol0), n, tol);
  for (std::size_t i = 0; i < psets.size(); ++i)
    FUZZ_CHECK(fuzz::unchanged(psets[i], psets0[i]), static_cast<double>(i));
  for (int g = 0; g < guard; ++g) {
    FUZZ_CHECK(fuzz::unchanged(results[static_cast<std::size_t>(g)], guard_value), g);
    FUZZ_CHECK(fuzz::unchanged(results[results.size() - 1 - static_cast<std::size_t>(g)], guard_value), g);
  }
  if (n <= 0) {
    for (int i = 0; i < 14; ++i) FUZZ_CHECK(fuzz::unchanged(kzrv_g_pset_data[i], g_before[i]), i);
    return 0;
  }
  const double* out = results.data() + guard;
  if (first_invalid >= 0) {
    for (std::size_t i = 0; i < 4 * sets; ++i) FUZZ_CHECK(out[i] == -1.0, static_cast<double>(i), out[i]);
    for (int i = 0; i < 14; ++i)
      FUZZ_CHECK(fuzz::unchanged(kzrv_g_pset_data[i], psets[14 * static_cast<std::size_t>(first_invalid) + i]), i);
    return 0;
  }
  for (std::size_t j = 0; j < sets; ++j) {
    const double* col = out + 4 * j;
    const double* set = &psets[14 * j];
    FUZZ_CHECK(col[0] >= 0.0 && col[0] <= 1.0, col[0], static_cast<double>(j));
    FUZZ_CHECK(fuzz::in_unit(col[1], 0.0) && fuzz::in_unit(col[2], 3e-7) &&
                   fuzz::in_unit(col[3], 0.0),
               col[1], col[2], col[3]);
    double eqout[3], prior;
    eq_pfrc_kzrv__(&col[0], set, eqout);
    get_pf_prior_kzrv__(set, &prior);
    FUZZ_CHECK(fuzz::same_bits(eqout[1], col[1]) && fuzz::same_bits(eqout[2], col[2]) &&
                   fuzz::same_bits(prior, col[3]),
               eqout[1], col[1], eqout[2], col[2]);
  }
  for (int i = 0; i < 14; ++i)
    FUZZ_CHECK(fuzz::unchanged(kzrv_g_pset_data[i], psets[14 * (sets - 1) + i]), i);
  return 0;
}
