// The reentrant kernels and model probabilities of libkzrv against the
// legacy exports of lib_kZRV, bit for bit, on seeded arguments with the
// special values mixed in; callbacks with their context; concurrent calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "capi_support.hpp"
#include "tests/support/random_sets.hpp"
#include "tests/support/special_values.hpp"

namespace {

using capi_test::same_bits;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Arguments in [lo, hi) with the special values first.
std::vector<double> arguments(std::uint64_t seed, double lo, double hi, std::size_t n) {
  std::vector<double> v(std::begin(kzrv::test::special_values), std::end(kzrv::test::special_values));
  kzrv::sets::RandomSets gen(seed);
  while (v.size() < n) v.push_back(gen.uniform(lo, hi));
  return v;
}

TEST(Kernels, VersionIsTheProjectVersion) {
  EXPECT_EQ(kzrv_version(), KZRV_VERSION);
  EXPECT_EQ(std::string(kzrv_version_string()), KZRV_PROJECT_VERSION);
}

TEST(Kernels, PhidAsLegacy) {
  HostLibrary lib;
  auto phid = lib.fn<decltype(bivariate_trivariate_normal_MP_phid_)>("bivariate_trivariate_normal_MP_phid_");
  for (double z : arguments(1, -40.0, 40.0, 5000)) EXPECT_TRUE(same_bits(phid(&z), kzrv_phid(z))) << z;
}

TEST(Kernels, BivariateAsLegacy) {
  HostLibrary lib;
  auto bvn = lib.fn<decltype(bivariate_trivariate_normal_MP_bvn_)>("bivariate_trivariate_normal_MP_bvn_");
  auto cdf = lib.fn<decltype(get_cdfbvn__)>("get_cdfbvn__");
  const std::vector<double> h = arguments(2, -6.0, 6.0, 400), k = arguments(3, -6.0, 6.0, 400);
  std::vector<double> r = arguments(4, -1.2, 1.2, 400);
  for (std::size_t i = 0; i < h.size(); ++i)
    for (double ri : {r[i], r[(i + 7) % r.size()], 0.79999, 0.8, -0.95, 1.0}) {
      double legacy_cdf;
      cdf(&h[i], &k[i], &ri, &legacy_cdf);
      if (std::isnan(h[i]) || std::isnan(k[i]) || std::isnan(ri)) {
        // No probability for a NaN argument, where lib_kZRV may give one.
        EXPECT_TRUE(std::isnan(kzrv_bvn(h[i], k[i], ri)));
        EXPECT_TRUE(std::isnan(kzrv_cdfbvn(h[i], k[i], ri)));
        continue;
      }
      EXPECT_TRUE(same_bits(bvn(&h[i], &k[i], &ri), kzrv_bvn(h[i], k[i], ri)));
      EXPECT_TRUE(same_bits(legacy_cdf, kzrv_cdfbvn(h[i], k[i], ri)));
    }
}

// Any NaN argument gives NaN from every bivariate and trivariate kernel.
TEST(Kernels, NaNArgumentsHaveNoProbability) {
  for (int i = 0; i < 3; ++i) {
    double a[3] = {0.0, 0.0, 0.0};
    a[i] = nan;
    EXPECT_TRUE(std::isnan(kzrv_bvn(a[0], a[1], a[2]))) << i;
    EXPECT_TRUE(std::isnan(kzrv_bvnd(a[0], a[1], a[2]))) << i;
    EXPECT_TRUE(std::isnan(kzrv_cdfbvn(a[0], a[1], a[2]))) << i;
    const double limit[3] = {0.0, 0.0, 0.0};
    EXPECT_TRUE(std::isnan(kzrv_tvnd(limit, a))) << i;   // a NaN correlation
    EXPECT_TRUE(std::isnan(kzrv_tvnd(a, limit))) << i;   // a NaN limit
  }
  EXPECT_FALSE(std::isnan(kzrv_bvnd(0.0, 0.0, 0.5)));
}

// Every model probability under the standard and a permuted layout, at
// beliefs and weights that include the ends, on valid and invalid sets.
TEST(Kernels, ModelProbabilitiesAsLegacy) {
  HostLibrary lib;
  auto pr = lib.fn<decltype(get_pr_kzrv__)>("get_pr_kzrv__");
  auto prior = lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__");
  auto pc = lib.fn<decltype(get_pc_kzrv__)>("get_pc_kzrv__");
  auto pfn = lib.fn<decltype(get_pf_numerator_kzrv__)>("get_pf_numerator_kzrv__");
  auto eq = lib.fn<decltype(eq_pfrc_kzrv__)>("eq_pfrc_kzrv__");
  auto isok = lib.fn<decltype(isok_pset__)>("isok_pset__");

  kzrv::sets::RandomSets gen(9);
  std::vector<std::vector<double>> sets;
  for (int i = 0; i < 300; ++i) {
    std::vector<double> s(14);
    gen.next(s.data());
    if (i % 5 == 4) s[static_cast<std::size_t>(i / 5 % 14)] = gen.uniform(-3.0, 3.0);  // often invalid
    sets.push_back(s);
  }
  const std::vector<double> xs = {0.0, -0.0, 1.0, 0.5, 1e-300, 0.999999, nan, -0.5, 1.5};

  for (const Permutation* perm : {&swap_msa_mva, &reversed}) {
    perm->apply(lib);
    std::int32_t layout[14];
    capi_test::layout_of(*perm, layout);
    int valid = 0;
    for (const std::vector<double>& standard : sets) {
      double s[14];
      perm->permute(standard.data(), s);
      const std::int32_t code = kzrv_validate(s, layout);
      EXPECT_EQ(isok(s), code);
      EXPECT_EQ(kzrv_validate(standard.data(), nullptr), code);
      valid += code == 1;
      double legacy;
      prior(s, &legacy);
      EXPECT_TRUE(same_bits(legacy, kzrv_prior(s, layout)));
      for (double x : xs) {
        pr(&x, s, &legacy);
        EXPECT_TRUE(same_bits(legacy, kzrv_pr(x, s, layout)));
        pc(&x, s, &legacy);
        EXPECT_TRUE(same_bits(legacy, kzrv_pc(x, s, layout)));
        pfn(&x, s, &legacy);
        EXPECT_TRUE(same_bits(legacy, kzrv_pfn(x, s, layout)));
        double out[3], p, a;
        eq(&x, s, out);
        EXPECT_TRUE(same_bits(out[0], kzrv_residual(x, s, layout, &p, &a)));
        EXPECT_TRUE(same_bits(out[1], p));
        EXPECT_TRUE(same_bits(out[2], a));
        EXPECT_TRUE(same_bits(out[0], kzrv_residual(x, s, layout, nullptr, nullptr)));
      }
    }
    EXPECT_GT(valid, 200);
    EXPECT_LT(valid, 300);
  }
}

// A quantity at position 0 or 15 reads as NaN, never outside the set.
TEST(Kernels, LayoutOutOfRangeReadsNaN) {
  double s[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  std::int32_t layout[14];
  for (int i = 0; i < 14; ++i) layout[i] = i + 1;
  layout[KZRV_MWB] = 15;
  EXPECT_TRUE(std::isnan(kzrv_pr(1.0, s, layout)));
  EXPECT_FALSE(std::isnan(kzrv_prior(s, layout)));
  EXPECT_EQ(kzrv_validate(s, layout), KZRV_BAD_LAYOUT);
}

// The legacy root finder takes a function of a pointer alone: its
// parameters sit in globals, which is what the context pointer replaces.
struct Cubic {
  double a, b, c;  // x^3 + a x^2 + b x + c
};
Cubic legacy_cubic;
double legacy_fn(const double* x) {
  return ((*x + legacy_cubic.a) * *x + legacy_cubic.b) * *x + legacy_cubic.c;
}
double context_fn(double x, void* context) {
  const Cubic& p = *static_cast<const Cubic*>(context);
  return ((x + p.a) * x + p.b) * x + p.c;
}

TEST(Kernels, ZeroinAsLegacy) {
  HostLibrary lib;
  auto zeroin = lib.fn<decltype(zeroin_)>("zeroin_");
  kzrv::sets::RandomSets gen(12);
  for (int i = 0; i < 2000; ++i) {
    Cubic p{gen.uniform(-2, 2), gen.uniform(-2, 2), gen.uniform(-2, 2)};
    legacy_cubic = p;
    const double ax = gen.uniform(-3, 0), bx = gen.uniform(0, 3);
    const double abstol = i % 3 == 0 ? 0.0 : gen.uniform(0, 1e-6);
    const double reltol = i % 7 == 0 ? nan : gen.uniform(0, 1e-6);
    EXPECT_TRUE(same_bits(zeroin(legacy_fn, &ax, &bx, &abstol, &reltol),
                          kzrv_zeroin(context_fn, &p, ax, bx, abstol, reltol)));
  }
}

// Each thread solves with its own context.
TEST(Kernels, ZeroinContextsOnManyThreads) {
  std::vector<double> roots(16);
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([t, &roots] {
      double sum = 0.0;
      for (int i = 0; i < 200; ++i) {
        Cubic p{0.0, 0.0, -(1.0 + t)};  // x^3 = 1 + t
        sum += kzrv_zeroin(context_fn, &p, 0.0, 4.0, 1e-14, 1e-14);
      }
      roots[static_cast<std::size_t>(t)] = sum / 200;
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 16; ++t) EXPECT_NEAR(roots[static_cast<std::size_t>(t)], std::cbrt(1.0 + t), 1e-13);
}

// Symmetric matrices in the corner of a larger array: the same vectors,
// values, trace and sum as the legacy solver on a view with the same
// strides, the rest of the array untouched; and the entry fault.
TEST(Kernels, KaiserAsLegacy) {
  HostLibrary lib;
  auto kaiser = lib.fn<decltype(eigen_MP_kaiser_)>("eigen_MP_kaiser_");
  kzrv::sets::RandomSets gen(13);
  for (int trial = 0; trial < 400; ++trial) {
    const std::int32_t n = 1 + trial % 5;
    const std::int64_t lda = n + trial % 3;
    std::vector<double> a(static_cast<std::size_t>(lda * n + 3), -9.0);
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i <= j; ++i) {
        const double v = trial % 11 == 0 && i != j ? 0.0 : gen.uniform(-2, 2);
        a[static_cast<std::size_t>(i + lda * j)] = v;
        a[static_cast<std::size_t>(j + lda * i)] = v;
      }
    std::vector<double> b = a;
    std::vector<double> ev_a(6, -9.0), ev_b(6, -9.0);
    kzrv_matrix_view m{b.data(), {{1, lda}, {lda, n}}};
    kzrv_vector_view e{ev_b.data(), {{1, n}}};
    const std::int32_t nrow = static_cast<std::int32_t>(lda);
    double tb, sb;
    std::int32_t fault;
    kaiser(&m, &nrow, &n, &e, &tb, &sb, &fault);
    double ta, sa;
    EXPECT_EQ(kzrv_kaiser(a.data(), lda, n, ev_a.data(), &ta, &sa), fault);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(same_bits(b[i], a[i])) << i;
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(same_bits(ev_b[i], ev_a[i]));
    EXPECT_TRUE(same_bits(tb, ta));
    EXPECT_TRUE(same_bits(sb, sa));
  }
  double a[4] = {1, 2, 3, 4}, ev[2] = {-9, -9}, t = -9, s = -9;
  EXPECT_EQ(kzrv_kaiser(a, 1, 2, ev, &t, &s), 1);
  EXPECT_EQ(kzrv_kaiser(a, 2, 0, ev, &t, &s), 1);
  EXPECT_EQ(kzrv_kaiser(a, -1, 1, ev, &t, &s), 1);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(ev[0], -9.0);
  EXPECT_EQ(t, -9.0);
  EXPECT_EQ(s, -9.0);
  EXPECT_EQ(kzrv_kaiser(a, 2, 2, ev, nullptr, nullptr), 0);
}

}  // namespace
