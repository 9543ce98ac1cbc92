// The bivariate kernel, the joint action probabilities and the host's
// bivariate distribution function, seen by a host.
#include <cmath>
#include <cstring>
#include <limits>

#include "support/host_library.hpp"
#include "tests/support/bits.hpp"

namespace {

// Checks the bivariate kernel and the routines built around it at three levels: the distribution
// function against the kernel and the univariate normal, the kernel against a known value, and the
// joint action probabilities across registry layouts. The kernel and distribution function take
// all they need as arguments and run without init. The action probabilities look up their set
// through the registry, so init or a permutation must come first, except where the zero registry
// is itself the subject.
const double valid_set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
// Beliefs passed to the action probabilities, with both ends of [0, 1] included.
const double weights[] = {0.0, 0.25, 0.5, 0.75, 1.0};

using kzrv::test::same_bits;
using kzrv::test::unchanged;

struct Routines {
  explicit Routines(const HostLibrary& lib)
      : bvn(lib.fn<decltype(bivariate_trivariate_normal_MP_bvn_)>("bivariate_trivariate_normal_MP_bvn_")),
        phid(lib.fn<decltype(bivariate_trivariate_normal_MP_phid_)>("bivariate_trivariate_normal_MP_phid_")),
        pc(lib.fn<decltype(get_pc_kzrv__)>("get_pc_kzrv__")),
        pfn(lib.fn<decltype(get_pf_numerator_kzrv__)>("get_pf_numerator_kzrv__")),
        cdf(lib.fn<decltype(get_cdfbvn__)>("get_cdfbvn__")),
        prior(lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__")) {}
  decltype(bivariate_trivariate_normal_MP_bvn_)* bvn;
  decltype(bivariate_trivariate_normal_MP_phid_)* phid;
  decltype(get_pc_kzrv__)* pc;
  decltype(get_pf_numerator_kzrv__)* pfn;
  decltype(get_cdfbvn__)* cdf;
  decltype(get_pf_prior_kzrv__)* prior;
};

TEST(HostJointAction, DistributionFunction) {
  HostLibrary lib;
  const Routines f(lib);
  double h = 0.0, k = 0.0, r = 0.0, out = -1.0;
  EXPECT_EQ(f.cdf(&h, &k, &r, &out), 0);
  EXPECT_EQ(out, 0.25);

  for (double hv : {-2.0, -0.4, 0.0, 1.3})
    for (double kv : {-1.1, 0.0, 0.6, 2.5}) {
      h = hv, k = kv, r = 0.0;
      f.cdf(&h, &k, &r, &out);
      // At zero correlation the joint probability is the product of the marginals, and it must be
      // exactly that product.
      EXPECT_EQ(out, f.phid(&h) * f.phid(&k));
      for (double rv : {-0.9, -0.3, 0.5, 0.85, 1.0, std::numeric_limits<double>::quiet_NaN()}) {
        r = rv;
        // The kernel gives the upper tail P(X > a, Y > b). By symmetry P(X < h, Y < k) equals P(X
        // > -h, Y > -k) with the same correlation, so both limits change sign and r does not.
        const double mh = -h, mk = -k;
        f.cdf(&h, &k, &r, &out);
        // Bits are compared because r is NaN in one case, and NaN never equals itself.
        EXPECT_TRUE(same_bits(out, f.bvn(&mh, &mk, &r))) << h << " " << k << " " << r;
      }
    }

  // The inputs stay as they were, the sign of a zero correlation included.
  h = 0.7, k = std::numeric_limits<double>::infinity(), r = -0.0;
  f.cdf(&h, &k, &r, &out);
  // An infinite k puts no limit on the second variable, which leaves the marginal of h.
  EXPECT_EQ(out, f.phid(&h));
  EXPECT_TRUE(unchanged(h, 0.7));
  EXPECT_TRUE(unchanged(k, std::numeric_limits<double>::infinity()));
  // A plain == would accept 0.0 in place of -0.0.
  EXPECT_TRUE(unchanged(r, -0.0));
}

TEST(HostJointAction, KernelReadsItsArgumentsOnly) {
  HostLibrary lib;
  const Routines f(lib);
  // r < 0 in the high-correlation form reflects k on a local copy.
  double h = 0.5, k = 0.2, r = -0.85;
  const double v = f.bvn(&h, &k, &r);
  EXPECT_NEAR(v, 0.010576750075, 1e-7);
  // A reflection written through the pointer would leave -0.2 in k.
  EXPECT_TRUE(unchanged(h, 0.5) && unchanged(k, 0.2) && unchanged(r, -0.85));
}

TEST(HostJointAction, PermutedRegistryGivesTheSameResults) {
  HostLibrary lib;
  lib.init();
  const Routines f(lib);
  double want_pc[5], want_pfn[5], prior;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.pc(&weights[i], valid_set, &want_pc[i]), 0);
    EXPECT_EQ(f.pfn(&weights[i], valid_set, &want_pfn[i]), 0);
  }
  f.prior(valid_set, &prior);
  // Sanity of the standard layout: the two cases split what A does.
  for (int i = 0; i < 5; ++i) {
    // Each joint probability is bounded by that of A's case alone, 1 - prior here and prior below;
    // 2e-7 allows for numerical error.
    EXPECT_LE(want_pc[i], 1.0 - prior + 2e-7);
    EXPECT_LE(want_pfn[i], prior + 2e-7);
  }

  for (const Permutation& perm : {swap_msa_mva, reversed}) {
    perm.apply(lib);
    double set[14];
    perm.permute(valid_set, set);
    for (int i = 0; i < 5; ++i) {
      double c = -1, p = -1;
      f.pc(&weights[i], set, &c);
      f.pfn(&weights[i], set, &p);
      EXPECT_TRUE(same_bits(c, want_pc[i])) << i;
      EXPECT_TRUE(same_bits(p, want_pfn[i])) << i;
    }
    // The standard set read through the permuted registry is another set.
    double c = -1;
    // Without this check, routines that ignored the registry and used fixed positions could go
    // unnoticed.
    f.pc(&weights[2], valid_set, &c);
    EXPECT_FALSE(same_bits(c, want_pc[2]));
    lib.init();
  }
}

TEST(HostJointAction, UnsetRegistryReadsNaNAndTheKernelGivesZero) {
  HostLibrary lib;  // registry at its load-time zeros
  const Routines f(lib);
  double q = 0.5, c = -1, p = -1;
  EXPECT_EQ(f.pc(&q, valid_set, &c), 0);
  EXPECT_EQ(f.pfn(&q, valid_set, &p), 0);
  // The start value of -1 shows that 0.0 was really written. The NaN entries do not come through
  // here, unlike in get_pr_kzrv__ and get_pf_prior_kzrv__, which return NaN on an unset registry.
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(p, 0.0);
}

}  // namespace
