#include "model/joint_action.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/parameters.hpp"
#include "model/prior.hpp"
#include "normal/bvn.hpp"
#include "normal/phid.hpp"

namespace {

using kzrv::Params;

struct JointRow {
  double q;
  double set[14];
  double pc, pfn;
};

const JointRow joint_table[] = {
#include "reference/joint_action_table.inc"
};

Params params(const double* set) { return kzrv::resolve(set, kzrv::Layout::standard()); }

TEST(JointAction, AgreesWithHighPrecisionTable) {
  double max_pc = 0, max_pfn = 0;
  for (const JointRow& row : joint_table) {
    const Params p = params(row.set);
    max_pc = std::max(max_pc, std::fabs(kzrv::pc(row.q, p) - row.pc));
    max_pfn = std::max(max_pfn, std::fabs(kzrv::pfn(row.q, p) - row.pfn));
  }
  std::printf("pc max abs error %.3g, pfn max abs error %.3g\n", max_pc, max_pfn);
  EXPECT_LT(max_pc, 2e-7);
  EXPECT_LT(max_pfn, 2e-7);
}

TEST(JointAction, ZeroWeightSumsToTheProbabilityOfActing) {
  // At q = 0 both events ask v_A > s_A, and the two cases split it.
  for (const JointRow& row : joint_table) {
    const Params p = params(row.set);
    const double acts = kzrv::phid((p.mva - p.msa) / std::pow(p.svva, 0.5));
    EXPECT_NEAR(kzrv::pc(0.0, p) + kzrv::pfn(0.0, p), acts, 4e-7);
  }
}

TEST(JointAction, UnitWeightLeavesVAOut) {
  // At q = 1 party A weighs a_A or w_A alone: nothing of v_A is read.
  for (const JointRow& row : joint_table) {
    const Params p = params(row.set);
    Params other = p;
    other.mva = 7.0, other.svva = 0.01, other.svaa = -0.3, other.svwa = 0.6;
    EXPECT_EQ(kzrv::pc(1.0, p), kzrv::pc(1.0, other));
    EXPECT_EQ(kzrv::pfn(1.0, p), kzrv::pfn(1.0, other));
  }
}

TEST(JointAction, AllZeroSetAtHalfWeight) {
  // s_aw = sqrt 2, s_c = s_f = sqrt 0.5: h = 0, k = -0, r = 0.5.
  const double set[14] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  const Params p = params(set);
  const double want = kzrv::bvn(0.0, -0.0, 0.5);
  EXPECT_EQ(kzrv::pc(0.5, p), want);
  EXPECT_EQ(kzrv::pfn(0.5, p), want);
  EXPECT_NEAR(want, 1.0 / 3.0, 1e-8);
}

TEST(JointAction, BoundedByThePriorsOverTheWeights) {
  for (const JointRow& row : joint_table) {
    if (row.q != 0.0) continue;  // one row per set
    const Params p = params(row.set);
    const double prior = kzrv::pf_prior(p);
    for (int i = 0; i <= 100; ++i) {
      const double q = i / 100.0;
      const double c = kzrv::pc(q, p), f = kzrv::pfn(q, p);
      EXPECT_LE(c, 1.0 - prior + 2e-7) << q;
      EXPECT_LE(f, prior + 2e-7) << q;
      EXPECT_LE(c + f, 1.0 + 4e-7) << q;
      EXPECT_GE(c, -2e-7) << q;
      EXPECT_GE(f, -2e-7) << q;
    }
  }
}

TEST(JointAction, MirrorImages) {
  // With Var w_A = 1, exchanging a_A and w_A turns one routine into the other.
  for (const JointRow& row : joint_table) {
    Params p = params(row.set);
    p.swwa = 1.0;
    Params m = p;
    std::swap(m.maa, m.mwa);
    std::swap(m.svaa, m.svwa);
    for (double q : {0.0, 0.3, 0.5, 0.9, 1.0}) {
      EXPECT_EQ(kzrv::pc(q, p), kzrv::pfn(q, m)) << q;
      EXPECT_EQ(kzrv::pfn(q, p), kzrv::pc(q, m)) << q;
    }
  }
}

TEST(JointAction, DegenerateVAtZeroWeight) {
  // svva = 0 at q = 0: the deviation of V is 0, k is -inf (v_A above s_A)
  // or +inf (below), the correlation 0/0.  Either A surely acts and the
  // cases split by their prior, or A never acts.
  double set[14] = {0.1, 0.4, 0.2, -0.3, 0.0, 0.0, 0.0, 0.35, 1.4, 0, 0, 0, 1, 0};
  Params p = params(set);
  const double prior = kzrv::pf_prior(p);
  EXPECT_EQ(kzrv::pfn(0.0, p), prior);
  EXPECT_NEAR(kzrv::pc(0.0, p), 1.0 - prior, 1e-16);
  p.mva = -0.4;
  EXPECT_EQ(kzrv::pc(0.0, p), 0.0);
  EXPECT_EQ(kzrv::pfn(0.0, p), 0.0);
}

TEST(JointAction, NegativeRadicandReachesTheKernelAsNaN) {
  // Var(a_A - w_A) < 0: every limit and the correlation are NaN, and the
  // kernel's answer for a NaN correlation is 0.
  double set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 1.5, 1.0, 0, 0, 0, 1, 0};
  const Params p = params(set);
  EXPECT_EQ(kzrv::pc(0.4, p), 0.0);
  EXPECT_EQ(kzrv::pfn(0.4, p), 0.0);
}

}  // namespace
