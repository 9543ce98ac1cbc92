// The integrator and the trivariate normal called by a hostile host:
// special ends, tolerances and integrand values; special limits and
// correlations; hostile hand-over variables.
#include <algorithm>
#include <cfloat>

#include "support/host_library.hpp"
#include "hostile_inputs/hostile.hpp"

namespace {

using hostile::bounded;
using hostile::Guarded;
using hostile::inf;
using hostile::nan;
using hostile::same_bits;
using hostile::unchanged;
using hostile::show;
using hostile::specials;

long evaluations = 0;
double returned = 0.0;
double lo = 0.0, hi = 0.0;
bool outside = false;
double constant(const double* x) {
  ++evaluations;
  if (*x < lo || *x > hi) outside = true;
  return returned;
}

// krnrdd_ and adoned_ with every special end, tolerance and integrand
// value: 23 evaluations per rule, 3 to 199 rules, a non-negative (or NaN)
// error estimate, inputs unchanged, nothing written beyond the outputs.
TEST(HostileIntegration, KronrodAndAdaptiveWithSpecialValues) {
  HostLibrary lib;
  auto krnrdd = lib.fn<decltype(bivariate_trivariate_normal_MP_krnrdd_)>("bivariate_trivariate_normal_MP_krnrdd_");
  auto adoned = lib.fn<decltype(bivariate_trivariate_normal_MP_adoned_)>("bivariate_trivariate_normal_MP_adoned_");
  const double values[] = {nan, inf, -inf, 0.0, -0.0, hostile::denorm, 1e300, -DBL_MAX, 1.0};
  for (const double a : values)
    for (const double b : values)
      for (const double v : values) {
        returned = v;
        // Nodes lie between finite ends (up to the rounding of a node).
        const bool finite = std::isfinite(a) && std::isfinite(b);
        lo = finite ? std::min(a, b) - 1e-300 : -inf;
        hi = finite ? std::max(a, b) + 1e-300 : inf;
        outside = false;
        const std::string args = show(a) + " " + show(b) + " f = " + show(v);
        Guarded<double> abserr(1, -1.0), result(1, 0.0);
        evaluations = 0;
        bounded("krnrdd_ " + args, [&] { return krnrdd(&a, &b, constant, abserr.data(), result.data()); });
        EXPECT_EQ(evaluations, 23) << args;
        EXPECT_FALSE(outside) << args;
        EXPECT_TRUE(abserr.guards_intact() && result.guards_intact()) << args;
        EXPECT_TRUE(std::isnan(abserr[0]) || abserr[0] >= 0.0) << args;
        for (const double tol : {nan, -1.0, 0.0, inf, 1e-10}) {
          evaluations = 0;
          const double a0 = a, b0 = b, tol0 = tol;
          bounded("adoned_ " + args + " tol " + show(tol), [&] { return adoned(constant, &a, &b, &tol); });
          EXPECT_TRUE(evaluations >= 69 && evaluations <= 4577 && evaluations % 23 == 0) << args << " " << evaluations;
          EXPECT_FALSE(outside) << args << " tol " << tol;
          EXPECT_TRUE(unchanged(a, a0) && unchanged(b, b0) && unchanged(tol, tol0));
        }
      }
}

// tvnd_ with a special value in every limit and every correlation: it
// returns, leaves its inputs alone, and for admissible correlations and
// non-NaN limits gives a probability.
TEST(HostileIntegration, TrivariateWithSpecialValues) {
  HostLibrary lib;
  auto tvnd = lib.fn<decltype(bivariate_trivariate_normal_MP_tvnd_)>("bivariate_trivariate_normal_MP_tvnd_");
  const double base_limit[3] = {0.3, -0.5, 1.2};
  const double base_correl[3] = {0.4, 0.2, -0.3};
  for (int pos = 0; pos < 6; ++pos)
    for (const double v : specials) {
      std::vector<double> limit(base_limit, base_limit + 3), correl(base_correl, base_correl + 3);
      (pos < 3 ? limit[static_cast<std::size_t>(pos)] : correl[static_cast<std::size_t>(pos - 3)]) = v;
      const std::vector<double> l0 = limit, c0 = correl;
      const std::string args = "argument " + std::to_string(pos) + " = " + show(v);
      const double p = bounded("tvnd_ " + args, [&] { return tvnd(limit.data(), correl.data()); });
      EXPECT_TRUE(std::equal(limit.begin(), limit.end(), l0.begin(), unchanged<double>)) << args;
      EXPECT_TRUE(std::equal(correl.begin(), correl.end(), c0.begin(), unchanged<double>)) << args;
      const bool admissible = pos < 3 ? !std::isnan(v) : std::fabs(v) < 0.8;
      if (admissible) {
        EXPECT_TRUE(p >= -1e-14 && p <= 1.0 + 1e-14) << args << " " << p;
      }
    }
  // Every limit huge or infinite.
  for (const double v : {inf, -inf, 1e300, -1e300, DBL_MAX}) {
    const double limit[3] = {v, v, v};
    const double p = bounded("tvnd_ all " + show(v), [&] { return tvnd(limit, base_correl); });
    EXPECT_EQ(p, v > 0 ? 1.0 : 0.0) << v;
  }
}

// trvfnd_ reads the hand-over variables as the host left them, whatever
// they hold.
TEST(HostileIntegration, IntegrandWithHostileHandOverVariables) {
  HostLibrary lib;
  auto trvfnd = lib.fn<decltype(bivariate_trivariate_normal_MP_trvfnd_)>("bivariate_trivariate_normal_MP_trvfnd_");
  const char* names[] = {"bivariate_trivariate_normal_MP_b2p", "bivariate_trivariate_normal_MP_b3p",
                         "bivariate_trivariate_normal_MP_rho", "bivariate_trivariate_normal_MP_rho21",
                         "bivariate_trivariate_normal_MP_rho31"};
  for (const char* name : names)
    for (const double v : specials)
      for (const double t : {0.0, -8.5, nan, inf, 1e300}) {
        *lib.data<double>(name) = v;
        const double y = bounded(std::string("trvfnd_ ") + name + " = " + show(v), [&] { return trvfnd(&t); });
        EXPECT_TRUE(std::isnan(y) || (y >= 0.0 && y <= 1.0 + 1e-15)) << name << " " << v << " " << t << " " << y;
        *lib.data<double>(name) = 0.0;
      }
}

}  // namespace
