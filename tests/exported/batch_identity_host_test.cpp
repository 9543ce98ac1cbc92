// The batch solver against the plain exported routines, bit for bit, on a
// large seeded table of valid sets: for each set, zeroin_ on
// eq_pfrc_kzrv_func__ over the set in g_pset from lo to 1, eq_pfrc_kzrv__
// at its answer and get_pf_prior_kzrv__, as a host would compose them.
// lo is 0, or 2^-1022 when the residual is NaN at 0.
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "support/host_library.hpp"
#include "tests/support/bits.hpp"

namespace {

constexpr auto bits = kzrv::test::result_bits;

TEST(BatchIdentity, SolverMatchesThePlainRoutinesBitForBit) {
  HostLibrary lib;
  lib.init();
  const auto solve = lib.fn<decltype(solve_eq_kzrv__)>("solve_eq_kzrv__");
  const auto eq = lib.fn<decltype(eq_pfrc_kzrv__)>("eq_pfrc_kzrv__");
  const auto func = lib.fn<decltype(eq_pfrc_kzrv_func__)>("eq_pfrc_kzrv_func__");
  const auto zeroin = lib.fn<decltype(zeroin_)>("zeroin_");
  const auto prior = lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__");
  double* g_pset = lib.g_pset();

  const std::int32_t n = 20000;
  const std::vector<double> psets = kzrv::sets::random_valid_sets(n, 20240611);
  for (double tol : {1e-10, 1e-5}) {
    std::vector<double> results(4 * static_cast<std::size_t>(n));
    solve(&n, psets.data(), &tol, results.data());
    for (std::int32_t j = 0; j < n; ++j) {
      const double* set = psets.data() + 14 * j;
      for (int i = 0; i < 14; ++i) g_pset[i] = set[i];
      const double zero = 0.0, one = 1.0;
      const double lo = std::isnan(func(&zero)) ? 2.2250738585072014e-308 : 0.0;
      const double x = zeroin(func, &lo, &one, &tol, &tol);
      double eqout[3], pf;
      eq(&x, set, eqout);
      prior(set, &pf);
      const double* r = results.data() + 4 * j;
      ASSERT_EQ(bits(r[0]), bits(x)) << "set " << j << " tol " << tol;
      ASSERT_EQ(bits(r[1]), bits(eqout[1])) << "set " << j << " tol " << tol;
      ASSERT_EQ(bits(r[2]), bits(eqout[2])) << "set " << j << " tol " << tol;
      ASSERT_EQ(bits(r[3]), bits(pf)) << "set " << j << " tol " << tol;
    }
  }
}

}  // namespace
