// The integrator and the trivariate normal seen by a host: host callbacks
// through krnrdd_ and adoned_, the hand-over variables read through their
// exported addresses, and trvfnd_ evaluated by the host.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <vector>

#include "support/host_library.hpp"

namespace {

struct TvndRow {
  double h[3], r[3], p;
};

constexpr double inf = std::numeric_limits<double>::infinity();

const TvndRow tvnd_table[] = {
#include "reference/tvnd_table.inc"
};

// A host callback that records its arguments.
std::vector<double> seen_values;
std::vector<const double*> seen_addresses;

double recorded_cubic(const double* x) {
  seen_values.push_back(*x);
  seen_addresses.push_back(x);
  return *x * *x * *x - 2.0 * *x;
}

void clear_record() {
  seen_values.clear();
  seen_addresses.clear();
}

struct Kernels {
  explicit Kernels(const HostLibrary& lib)
      : krnrdd(lib.fn<decltype(bivariate_trivariate_normal_MP_krnrdd_)>(
            "bivariate_trivariate_normal_MP_krnrdd_")),
        adoned(lib.fn<decltype(bivariate_trivariate_normal_MP_adoned_)>(
            "bivariate_trivariate_normal_MP_adoned_")),
        tvnd(lib.fn<decltype(bivariate_trivariate_normal_MP_tvnd_)>("bivariate_trivariate_normal_MP_tvnd_")),
        trvfnd(lib.fn<decltype(bivariate_trivariate_normal_MP_trvfnd_)>(
            "bivariate_trivariate_normal_MP_trvfnd_")),
        bvnd(lib.fn<decltype(bivariate_trivariate_normal_MP_bvnd_)>("bivariate_trivariate_normal_MP_bvnd_")),
        b2p(lib.data<double>("bivariate_trivariate_normal_MP_b2p")),
        b3p(lib.data<double>("bivariate_trivariate_normal_MP_b3p")),
        rho(lib.data<double>("bivariate_trivariate_normal_MP_rho")),
        rho21(lib.data<double>("bivariate_trivariate_normal_MP_rho21")),
        rho31(lib.data<double>("bivariate_trivariate_normal_MP_rho31")) {}
  decltype(bivariate_trivariate_normal_MP_krnrdd_)* krnrdd;
  decltype(bivariate_trivariate_normal_MP_adoned_)* adoned;
  decltype(bivariate_trivariate_normal_MP_tvnd_)* tvnd;
  decltype(bivariate_trivariate_normal_MP_trvfnd_)* trvfnd;
  decltype(bivariate_trivariate_normal_MP_bvnd_)* bvnd;
  double *b2p, *b3p, *rho, *rho21, *rho31;

  // The integrand as the host would write it from the module variables.
  double integrand(double t) const {
    const double h = t * *rho21 - *b2p, k = t * *rho31 - *b3p;
    return bvnd(&h, &k, rho) * std::exp(-(t * t * 0.5));
  }
};

TEST(HostIntegrator, KrnrddCallsBackWithItsOwnCopy) {
  HostLibrary lib;
  Kernels k(lib);
  const double a = -1.0, b = 2.0;
  double abserr = -1.0, result = 0.0;
  clear_record();
  EXPECT_EQ(k.krnrdd(&a, &b, recorded_cubic, &abserr, &result), 0);
  ASSERT_EQ(seen_values.size(), 23u);
  EXPECT_EQ(seen_values[0], 0.5);
  for (std::size_t i = 0; i < seen_values.size(); ++i) {
    EXPECT_GT(seen_values[i], a);
    EXPECT_LT(seen_values[i], b);
    EXPECT_NE(seen_addresses[i], &a);
    EXPECT_NE(seen_addresses[i], &b);
  }
  EXPECT_NEAR(result, (16.0 - 1.0) / 4.0 - (4.0 - 1.0), 1e-14);
  EXPECT_GE(abserr, 0.0);
  EXPECT_LT(abserr, 1e-13);

  double rev_err = -1.0, rev = 0.0;
  EXPECT_EQ(k.krnrdd(&b, &a, recorded_cubic, &rev_err, &rev), 0);
  EXPECT_EQ(rev, -result);
  EXPECT_EQ(rev_err, abserr);
  EXPECT_EQ(a, -1.0);  // inputs untouched
  EXPECT_EQ(b, 2.0);
}

TEST(HostIntegrator, AdonedEvaluationCounts) {
  HostLibrary lib;
  Kernels k(lib);
  const double a = 0.25, b = 3.0, loose = 1e300, none = -1.0, zero = 0.0;
  clear_record();
  EXPECT_EQ(k.adoned(recorded_cubic, &a, &a, &zero), 0.0);
  EXPECT_EQ(seen_values.size(), 69u);
  clear_record();
  const double want = (81.0 - 0.25 * 0.25 * 0.25 * 0.25) / 4.0 - (9.0 - 0.0625);
  EXPECT_NEAR(k.adoned(recorded_cubic, &a, &b, &loose), want, 1e-13);
  EXPECT_EQ(seen_values.size(), 69u);
  clear_record();
  EXPECT_NEAR(k.adoned(recorded_cubic, &a, &b, &none), want, 1e-13);
  EXPECT_EQ(seen_values.size(), 4577u);
  for (std::size_t i = 0; i < seen_values.size(); ++i) {
    ASSERT_GT(seen_values[i], a);
    ASSERT_LT(seen_values[i], b);
  }
  clear_record();
  EXPECT_NEAR(k.adoned(recorded_cubic, &b, &a, &loose), -want, 1e-13);
}

TEST(HostTrivariate, IntegrandOnLoadTimeZeros) {
  // Before any tvnd call the integrand works on the zeros at load:
  // L(0, 0, 0) exp(-t^2/2).
  HostLibrary lib;
  Kernels k(lib);
  for (double t : {0.0, -1.5, -8.5, 2.0}) EXPECT_EQ(k.trvfnd(&t), k.integrand(t)) << t;
  const double t = -1.5;
  EXPECT_NEAR(k.trvfnd(&t), 0.25 * std::exp(-1.125), 1e-16);
}

// After a call the hand-over variables hold the conditional problem of the
// call's integral: when the limit largest in magnitude, b1, is negative
// (no reflection) and above the cut at -8.5,
//   P(X1 < h1, X2 < h2, X3 < h3) = (1/sqrt(2 pi)) int_{-inf}^{b1} trvfnd(t) dt.
// The integral is taken here by the composite Simpson rule on [-38, b1]
// (the density is 0 below), independently of adoned and of the cut, and
// compared with the high-precision probability of the table; rows with
// each of the three variables first.
TEST(HostTrivariate, HandOverVariablesHoldTheConditionalProblem) {
  HostLibrary lib;
  Kernels k(lib);
  int checked[3] = {0, 0, 0};
  double worst = 0.0;
  for (const TvndRow& row : tvnd_table) {
    const double a[3] = {std::fabs(row.h[0]), std::fabs(row.h[1]), std::fabs(row.h[2])};
    const int first = a[1] >= std::max(a[0], a[2]) ? 1 : a[2] >= std::max(a[0], a[1]) ? 2 : 0;
    const double b1 = row.h[first];
    const bool regular = std::fabs(row.r[0]) < 0.99 && std::fabs(row.r[1]) < 0.99 &&
                         std::fabs(row.r[2]) < 0.99;
    if (!(b1 < 0.0 && b1 > -8.5) || !regular || checked[first] >= 6) continue;
    const double limit[3] = {row.h[0], row.h[1], row.h[2]};
    const double correl[3] = {row.r[0], row.r[1], row.r[2]};
    k.tvnd(limit, correl);
    EXPECT_TRUE(std::equal(limit, limit + 3, row.h) && std::equal(correl, correl + 3, row.r));

    constexpr int n = 20000;  // even
    const double lo = -38.0, step = (b1 - lo) / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double t = i == n ? b1 : lo + i * step;
      sum += (i == 0 || i == n ? 1.0 : i % 2 == 1 ? 4.0 : 2.0) * k.trvfnd(&t);
    }
    const double p = sum * step / 3.0 / std::sqrt(2.0 * 3.14159265358979323846);
    worst = std::max(worst, std::fabs(p - row.p));
    EXPECT_NEAR(p, row.p, 2e-13) << row.h[0] << " " << row.h[1] << " " << row.h[2];
    ++checked[first];
  }
  std::printf("hand-over integral against mpmath: %d + %d + %d rows, max abs %.3g\n", checked[0],
              checked[1], checked[2], worst);
  for (int first = 0; first < 3; ++first) EXPECT_GT(checked[first], 0) << "variable " << first + 1;
}

// The host may write the variables itself; the integrand follows them.
TEST(HostTrivariate, IntegrandReadsTheHostsValues) {
  HostLibrary lib;
  Kernels k(lib);
  *k.b2p = 0.4, *k.b3p = -0.1, *k.rho = -0.25, *k.rho21 = 0.8, *k.rho31 = 1.3;
  for (double t : {-4.0, -1.0, 0.0}) EXPECT_EQ(k.trvfnd(&t), k.integrand(t)) << t;
}

TEST(HostTrivariate, CallWithoutIntegralLeavesTheLastIntegrand) {
  HostLibrary lib;
  Kernels k(lib);
  const double limit[3] = {-0.5, 0.2, 1.0}, correl[3] = {0.3, 0.4, 0.5};
  k.tvnd(limit, correl);
  const double b2p = *k.b2p, b3p = *k.b3p, rho = *k.rho;
  // X2 first, reflected, beyond the cut: only the slopes change, to the
  // reordered and negated correlations.
  const double far[3] = {0.3, 9.0, -1.0}, c2[3] = {0.6, -0.3, 0.45};
  const double mb2 = -0.3, mb3 = 1.0, r32 = -0.3;
  EXPECT_EQ(k.tvnd(far, c2), k.bvnd(&mb2, &mb3, &r32));
  EXPECT_EQ(*k.rho21, -0.6);
  EXPECT_EQ(*k.rho31, -0.45);
  EXPECT_EQ(*k.b2p, b2p);
  EXPECT_EQ(*k.b3p, b3p);
  EXPECT_EQ(*k.rho, rho);
}

TEST(HostTrivariate, AgreesWithHighPrecisionTable) {
  HostLibrary lib;
  Kernels k(lib);
  double max_err = 0.0;
  for (const TvndRow& row : tvnd_table) {
    const double got = k.tvnd(row.h, row.r);
    ASSERT_FALSE(std::isnan(got));
    max_err = std::max(max_err, std::fabs(got - row.p));
    EXPECT_NEAR(got, row.p, 1e-15) << row.h[0] << " " << row.h[1] << " " << row.h[2] << " / "
                                   << row.r[0] << " " << row.r[1] << " " << row.r[2];
  }
  std::printf("tvnd_ through the host: max abs error %.3g over %zu cases\n", max_err,
              std::size(tvnd_table));
}

}  // namespace
