// The registry, the working set and the first model routines, seen by a host.
#include <cmath>

#include "support/host_library.hpp"

namespace {

// Follows the library's shared data from load through init to its use by the simplest model
// routines. The registry holds, for each of 14 parameters, its one-based position in a set, and
// the routines read a set only through those positions. Before init they are all zero and lookups
// give NaN; init writes 1 to 14, and a permutation may then rearrange them. g_pset is separate
// storage that init does not alter, so a host may fill it before or after.
const double valid_set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};

TEST(HostRegistry, ZeroAtLoadThenDefaultLayout) {
  HostLibrary lib;
  for (int i = 0; i < 14; ++i) EXPECT_EQ(*lib.registry(i), 0) << i;
  for (int i = 0; i < 14; ++i) EXPECT_EQ(lib.g_pset()[i], 0.0) << i;
  for (const char* v : {"bivariate_trivariate_normal_MP_b2p", "bivariate_trivariate_normal_MP_b3p",
                        "bivariate_trivariate_normal_MP_rho", "bivariate_trivariate_normal_MP_rho21",
                        "bivariate_trivariate_normal_MP_rho31"})
    EXPECT_EQ(*lib.data<double>(v), 0.0) << v;

  // Called directly once to check the return code; the second call, through lib.init(), must leave
  // the same layout.
  EXPECT_EQ(lib.fn<decltype(init_kzrv_dll__)>("init_kzrv_dll__")(), 0);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(*lib.registry(i), i + 1) << i;
  lib.init();
  for (int i = 0; i < 14; ++i) EXPECT_EQ(*lib.registry(i), i + 1) << i;
  for (int i = 0; i < 14; ++i) EXPECT_EQ(lib.g_pset()[i], 0.0) << "init leaves g_pset alone";

  *lib.registry(3) = 9;
  *lib.registry(8) = 4;
  // Positions 9 and 4 were swapped by hand just above; init has to overwrite them whatever they
  // hold.
  lib.init();
  EXPECT_EQ(*lib.registry(3), 4);
  EXPECT_EQ(*lib.registry(8), 9);
}

TEST(HostRegistry, InstancesAreIndependent) {
  HostLibrary a;
  a.init();
  a.g_pset()[0] = 42.0;
  // Loaded after the first instance was changed, so storage shared between the two would show up
  // here as 1 and 42.
  HostLibrary b;
  EXPECT_EQ(*b.registry(0), 0);
  EXPECT_EQ(b.g_pset()[0], 0.0);
  // Loading the second instance must not reset the first one either.
  EXPECT_EQ(a.g_pset()[0], 42.0);
}

TEST(HostRegistry, WorkedExamples) {
  HostLibrary lib;
  lib.init();
  auto pr = lib.fn<decltype(get_pr_kzrv__)>("get_pr_kzrv__");
  auto prior = lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__");
  auto phid_test = lib.fn<decltype(phid_test__)>("phid_test__");
  auto phid = lib.fn<decltype(bivariate_trivariate_normal_MP_phid_)>("bivariate_trivariate_normal_MP_phid_");
  auto phi = lib.fn<decltype(bivariate_trivariate_normal_MP_phi_)>("bivariate_trivariate_normal_MP_phi_");

  double out = -1, x = 0.5;
  double set[14];
  std::copy(valid_set, valid_set + 14, set);
  EXPECT_EQ(pr(&x, set, &out), 0);
  const double sqrt2 = std::sqrt(2.0);
  // The value is about 0.92, where neighbouring doubles lie 1.1e-16 apart, so this bound amounts
  // to exact equality.
  EXPECT_NEAR(out, phid(&sqrt2), 1e-16);

  // Indices here are zero-based, one less than the registry's positions. The values bring the
  // argument of the normal to 1.
  set[2] = 0.0, set[3] = 1.0, set[8] = 2.0, set[7] = 1.0;
  EXPECT_EQ(prior(set, &out), 0);
  const double one = 1.0;
  EXPECT_EQ(out, phid(&one));

  double zero = 0.0;
  EXPECT_EQ(phid_test(&zero, &out), 0);
  EXPECT_EQ(out, 0.5);
  for (double z : {-3.0, -0.0, 1.25, 8.0, 40.0, -double(INFINITY), double(NAN)}) {
    // Three exported routes to the same function have to agree exactly, also for -0.0, far out in
    // the tail and at minus infinity.
    const double a = phid(&z), b = phi(&z);
    phid_test(&z, &out);
    // NaN needs its own branch, since EXPECT_EQ fails on two NaNs.
    if (std::isnan(a)) {
      EXPECT_TRUE(std::isnan(b) && std::isnan(out));
    } else {
      EXPECT_EQ(a, b);
      EXPECT_EQ(a, out);
    }
  }
}

TEST(HostRegistry, PermutedLayoutGivesTheSameResults) {
  HostLibrary lib;
  lib.init();
  auto pr = lib.fn<decltype(get_pr_kzrv__)>("get_pr_kzrv__");
  auto prior = lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__");
  double want_pr[3], want_prior;
  // Zero is included because pr takes a step there instead of evaluating the normal.
  const double xs[3] = {0.0, 0.37, 1.0};
  for (int i = 0; i < 3; ++i) pr(&xs[i], valid_set, &want_pr[i]);
  prior(valid_set, &want_prior);

  for (const Permutation& perm : {swap_msa_mva, reversed}) {
    perm.apply(lib);
    double set[14];
    perm.permute(valid_set, set);
    for (int i = 0; i < 3; ++i) {
      double got;
      pr(&xs[i], set, &got);
      // A layout changes where values are read, not the arithmetic, so no tolerance is allowed.
      EXPECT_EQ(got, want_pr[i]);
    }
    double got;
    prior(set, &got);
    EXPECT_EQ(got, want_prior);
    lib.init();
  }
}

TEST(HostRegistry, OutOfRangeIndexNeverReadsOutside) {
  HostLibrary lib;  // registry still all zero: every lookup reads NaN
  auto pr = lib.fn<decltype(get_pr_kzrv__)>("get_pr_kzrv__");
  auto prior = lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__");
  double out = 0, x = 0.3;
  pr(&x, valid_set, &out);
  EXPECT_TRUE(std::isnan(out));
  prior(valid_set, &out);
  EXPECT_TRUE(std::isnan(out));
  lib.init();
  *lib.registry(11) = 15;  // mwb
  // Position 15 is one past the end of a set; it must read as NaN, not as whatever follows in
  // memory.
  pr(&x, valid_set, &out);
  EXPECT_TRUE(std::isnan(out));
  x = 0.0;  // the step at x = 0 reads only mvb and mcb
  pr(&x, valid_set, &out);
  // With mvb = 1.0 above mcb = 0.0 the step gives 1, and the bad position of mwb does no harm
  // because it is not looked up.
  EXPECT_EQ(out, 1.0);
}

TEST(HostRegistry, WorkingSetIsRealData) {
  HostLibrary lib;
  double* g = lib.g_pset();
  for (int i = 0; i < 14; ++i) g[i] = valid_set[i];
  lib.init();
  auto prior = lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__");
  double a, b;
  // The library's own g_pset is passed as the set argument, so it has to work like any array of
  // the host.
  prior(g, &a);
  prior(valid_set, &b);
  EXPECT_EQ(a, b);
}

}  // namespace
