// The normal kernels, the root finder and the eigenvalue solver called by a
// hostile host: every argument position with every special value.
#include <algorithm>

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

TEST(HostileKernels, PhiOfEverySpecialValue) {
  HostLibrary lib;
  auto phid = lib.fn<decltype(bivariate_trivariate_normal_MP_phid_)>("bivariate_trivariate_normal_MP_phid_");
  auto phi = lib.fn<decltype(bivariate_trivariate_normal_MP_phi_)>("bivariate_trivariate_normal_MP_phi_");
  auto test = lib.fn<decltype(phid_test__)>("phid_test__");
  for (const double z : specials) {
    const double z0 = z;
    const double p = bounded("phid_ " + show(z), [&] { return phid(&z); });
    const double q = bounded("phi_ " + show(z), [&] { return phi(&z); });
    Guarded<double> out(1, 0.0);
    bounded("phid_test__ " + show(z), [&] { return test(&z, out.data()); });
    EXPECT_TRUE(out.guards_intact()) << z;
    EXPECT_TRUE(unchanged(z, z0));
    EXPECT_TRUE(same_bits(p, q) && same_bits(p, out[0])) << z;
    if (std::isnan(z)) {
      EXPECT_TRUE(std::isnan(p)) << z;
    } else {
      EXPECT_TRUE(p >= 0.0 && p <= 1.0) << z << " " << p;
    }
  }
}

// The two bivariate methods and the distribution function on every triple of
// special values.  A limit of +inf leaves no mass: 0, whatever the other
// arguments are.  Limits that are numbers give a probability whatever the
// correlation is (a NaN correlation included).  A limit of -inf drops its
// variable, so with a NaN other limit what is left, P(Y > NaN), is no
// number.  Any other NaN limit gives NaN or a probability.
TEST(HostileKernels, BivariateOfEverySpecialTriple) {
  HostLibrary lib;
  auto bvn = lib.fn<decltype(bivariate_trivariate_normal_MP_bvn_)>("bivariate_trivariate_normal_MP_bvn_");
  auto bvnd = lib.fn<decltype(bivariate_trivariate_normal_MP_bvnd_)>("bivariate_trivariate_normal_MP_bvnd_");
  auto cdfbvn = lib.fn<decltype(get_cdfbvn__)>("get_cdfbvn__");
  for (const double h : specials)
    for (const double k : specials)
      for (const double r : specials) {
        const std::string args = show(h) + " " + show(k) + " " + show(r);
        const double h0 = h, k0 = k, r0 = r;
        const double a = bounded("bvn_ " + args, [&] { return bvn(&h, &k, &r); });
        const double d = bounded("bvnd_ " + args, [&] { return bvnd(&h, &k, &r); });
        Guarded<double> cdf(1, 0.0);
        const double mh = -h, mk = -k;
        bounded("get_cdfbvn__ " + args, [&] { return cdfbvn(&mh, &mk, &r, cdf.data()); });
        EXPECT_TRUE(unchanged(h, h0) && unchanged(k, k0) && unchanged(r, r0)) << args;
        EXPECT_TRUE(cdf.guards_intact()) << args;
        EXPECT_TRUE(same_bits(cdf[0], a)) << args;

        const bool nan_limit = std::isnan(h) || std::isnan(k);
        if (h == inf || k == inf) {
          EXPECT_EQ(a, 0.0) << "bvn " << args;
          EXPECT_EQ(d, 0.0) << "bvnd " << args;
        } else if (!nan_limit) {
          EXPECT_FALSE(std::isnan(a)) << "bvn " << args;
          EXPECT_FALSE(std::isnan(d)) << "bvnd " << args;
        } else if (h == -inf || k == -inf) {
          EXPECT_TRUE(std::isnan(a)) << "bvn " << args << " = " << a;
          EXPECT_TRUE(std::isnan(d)) << "bvnd " << args << " = " << d;
        }
        EXPECT_TRUE(hostile::probability_or_nan(a, 2e-7)) << args << " " << a;
        EXPECT_TRUE(hostile::probability_or_nan(d, 1e-15)) << args << " " << d;
      }
}

// Limits far beyond the range where Phi is 0 or 1 are as good as infinite:
// the probabilities are exact, where h k, h^2 or (h - k)^2 overflow.
TEST(HostileKernels, BivariateAtHugeFiniteLimits) {
  HostLibrary lib;
  auto bvn = lib.fn<decltype(bivariate_trivariate_normal_MP_bvn_)>("bivariate_trivariate_normal_MP_bvn_");
  auto bvnd = lib.fn<decltype(bivariate_trivariate_normal_MP_bvnd_)>("bivariate_trivariate_normal_MP_bvnd_");
  auto phid = lib.fn<decltype(bivariate_trivariate_normal_MP_phid_)>("bivariate_trivariate_normal_MP_phid_");
  for (const double big : {1e155, 1e200, 1e300, DBL_MAX})
    for (const double k : {-big, -2.0, 0.0, 0.7, big})
      for (const double r : {-1.0, -0.95, -0.9, -0.5, 0.0, 0.5, 0.85, 0.95, 1.0}) {
        const double mk = -k, mbig = -big;
        const double upper_k = phid(&mk);  // P(Y > k)
        for (auto method : {bvn, bvnd}) {
          const double err = method == bvn ? 2e-7 : 1e-15;
          // P(X > big, Y > k) = 0;  P(X > -big, Y > k) = P(Y > k).
          EXPECT_NEAR(method(&big, &k, &r), 0.0, err) << big << " " << k << " " << r;
          EXPECT_NEAR(method(&k, &big, &r), 0.0, err) << big << " " << k << " " << r;
          EXPECT_NEAR(method(&mbig, &k, &r), upper_k, err) << -big << " " << k << " " << r;
          EXPECT_NEAR(method(&k, &mbig, &r), upper_k, err) << k << " " << -big << " " << r;
        }
      }
}

// zeroin_ with special ends and tolerances, on a line and on a function that
// is NaN at 0: it returns a point at which it evaluated f, calls f with its
// own variable, and writes none of its inputs.
std::vector<double> points;
std::vector<const double*> addresses;
double line(const double* x) {
  points.push_back(*x);
  addresses.push_back(x);
  return *x - 0.3;
}
double nan_at_zero(const double* x) {
  points.push_back(*x);
  addresses.push_back(x);
  return *x == 0.0 ? nan : std::atan(*x - 0.3);
}

TEST(HostileKernels, ZeroinWithSpecialEndsAndTolerances) {
  HostLibrary lib;
  auto zeroin = lib.fn<decltype(zeroin_)>("zeroin_");
  const double values[] = {nan, inf, -inf, 0.0, -0.0, hostile::denorm, 1e300, -DBL_MAX, 0.5, -1.0};
  for (auto f : {line, nan_at_zero})
    for (const double ax : values)
      for (const double bx : values)
        for (const double abstol : values)
          for (const double reltol : {nan, -1.0, 0.0, inf, 1e-10}) {
            points.clear();
            addresses.clear();
            const std::string args = show(ax) + " " + show(bx) + " " + show(abstol) + " " + show(reltol);
            const double x = bounded("zeroin_ " + args, [&] { return zeroin(f, &ax, &bx, &abstol, &reltol); });
            ASSERT_GE(points.size(), 2u) << args;
            EXPECT_TRUE(same_bits(points[0], ax) && same_bits(points[1], bx)) << args;
            EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](double p) { return same_bits(p, x); }))
                << args << " -> " << x;
            for (const double* p : addresses) EXPECT_TRUE(p != &ax && p != &bx) << args;
            if (std::isfinite(ax) && std::isfinite(bx)) {
              for (double p : points) {
                EXPECT_TRUE(p >= std::min(ax, bx) && p <= std::max(ax, bx)) << args;
              }
            }
          }
}

// eigen_MP_kaiser_: orders that must be refused, strides of both signs and
// of any size into a guarded buffer, special values in the matrix.
struct KaiserRun {
  std::int32_t fault = -99;
  double trace = -5.0, evsum = -5.0;
  bool outside_intact = true;
  bool evals_outside_intact = true;
  std::vector<double> evals;
};

KaiserRun run_kaiser(decltype(eigen_MP_kaiser_)* kaiser, std::int32_t nrow, std::int32_t n,
                     std::ptrdiff_t rs, std::ptrdiff_t cs, std::ptrdiff_t es, int dim,
                     const std::vector<double>& block) {
  // The buffer spans the block's footprint with a margin on each side.
  const std::ptrdiff_t margin = 8;
  const std::ptrdiff_t span = (dim - 1) * (std::abs(rs) + std::abs(cs)) + 1;
  const double marker = Guarded<double>::marker();
  std::vector<double> buf(static_cast<std::size_t>(span + 2 * margin), marker);
  double* base = buf.data() + margin + (rs < 0 ? -rs * (dim - 1) : 0) + (cs < 0 ? -cs * (dim - 1) : 0);
  std::vector<char> in_block(buf.size(), 0);
  for (int j = 0; j < dim; ++j)
    for (int i = 0; i < dim; ++i) {
      double* cell = base + i * rs + j * cs;
      *cell = block[static_cast<std::size_t>(i + j * dim)];
      if (i < n && j < n) in_block[static_cast<std::size_t>(cell - buf.data())] = 1;
    }
  const std::vector<double> before = buf;
  const std::ptrdiff_t espan = (dim - 1) * std::abs(es) + 1;
  std::vector<double> ebuf(static_cast<std::size_t>(espan + 2 * margin), marker);
  double* ebase = ebuf.data() + margin + (es < 0 ? -es * (dim - 1) : 0);

  kzrv_matrix_view amat{base, {{rs, dim}, {cs, dim}}};
  kzrv_vector_view ev{ebase, {{es, dim}}};
  KaiserRun run;
  kaiser(&amat, &nrow, &n, &ev, &run.trace, &run.evsum, &run.fault);
  const bool refused = n < 1 || n > nrow;
  for (std::size_t i = 0; i < buf.size(); ++i)
    if ((refused || !in_block[i]) && !unchanged(buf[i], before[i])) run.outside_intact = false;
  std::vector<char> is_entry(ebuf.size(), 0);
  for (int j = 0; !refused && j < n; ++j) {
    run.evals.push_back(ebase[j * es]);
    is_entry[static_cast<std::size_t>(ebase + j * es - ebuf.data())] = 1;
  }
  for (std::size_t i = 0; i < ebuf.size(); ++i)
    if (!is_entry[i] && !unchanged(ebuf[i], marker)) run.evals_outside_intact = false;
  return run;
}

TEST(HostileKernels, KaiserRefusesOrdersOutsideOneToNrow) {
  HostLibrary lib;
  auto kaiser = lib.fn<decltype(eigen_MP_kaiser_)>("eigen_MP_kaiser_");
  const std::vector<double> block = {2, 1, 0, 1, 2, 1, 0, 1, 2};
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  const std::int32_t small = std::numeric_limits<std::int32_t>::min();
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {3, 0}, {3, -1}, {3, small}, {2, 3}, {0, 1}, {-1, -1}, {small, small}, {3, big}, {big - 1, big}};
  for (const auto& [nrow, n] : cases)
    for (const std::ptrdiff_t rs : {1, -1, 4})
      for (const std::ptrdiff_t cs : {3, -3, 40}) {
        const KaiserRun run = bounded("kaiser n " + std::to_string(n) + " nrow " + std::to_string(nrow), [&] {
          return run_kaiser(kaiser, nrow, n, rs, rs == 4 ? 1 : cs, -1, 3, block);
        });
        EXPECT_EQ(run.fault, 1) << n << " " << nrow;
        EXPECT_TRUE(run.outside_intact && run.evals_outside_intact) << n << " " << nrow;
        EXPECT_EQ(run.trace, -5.0);
        EXPECT_EQ(run.evsum, -5.0);
      }
}

TEST(HostileKernels, KaiserOnStridedViewsWithSpecialValues) {
  HostLibrary lib;
  auto kaiser = lib.fn<decltype(eigen_MP_kaiser_)>("eigen_MP_kaiser_");
  struct Strides {
    std::ptrdiff_t rs, cs, es;
  };
  // Column-major, row-major, negative either way, with gaps.
  const Strides strides[] = {{1, 4, 1}, {-1, 4, -1}, {1, -4, 2}, {-1, -4, -3}, {4, 1, 1},
                             {-5, 1, 1}, {3, 17, -2}, {-2, -11, 5}, {20, -2, 1}};
  for (const int n : {1, 2, 3, 4})
    for (const Strides& s : strides)
      for (const double special : specials)
        for (int where = 0; where < 3; ++where) {
          // A symmetric block with one special value (on the diagonal, off
          // it, or everywhere) and a row count above n.
          std::vector<double> block(static_cast<std::size_t>(n * n));
          for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) block[static_cast<std::size_t>(i + j * n)] = i == j ? 2.0 + i : 0.25 * (i + j);
          if (where == 0) block[0] = special;
          if (where == 1 && n > 1) block[1] = block[static_cast<std::size_t>(n)] = special;
          if (where == 2) std::fill(block.begin(), block.end(), special);
          const std::int32_t nrow = n + where;
          const std::ptrdiff_t cs = std::abs(s.cs) < std::abs(s.rs) ? s.cs : s.cs * n;  // keep elements apart
          const std::ptrdiff_t rs = std::abs(s.cs) < std::abs(s.rs) ? s.rs * n : s.rs;
          const KaiserRun run = bounded("kaiser n " + std::to_string(n) + " " + show(special), [&] {
            return run_kaiser(kaiser, nrow, n, rs, cs, s.es, n, block);
          });
          EXPECT_TRUE(run.fault == 0 || run.fault == 2) << n << " " << special;
          EXPECT_TRUE(run.outside_intact) << n << " " << rs << " " << cs << " " << special;
          EXPECT_TRUE(run.evals_outside_intact) << n << " " << s.es << " " << special;
          ASSERT_EQ(run.evals.size(), static_cast<std::size_t>(n));
          double sum = 0.0;
          for (double e : run.evals) {
            EXPECT_TRUE(std::isnan(e) || e >= 0.0) << e;
            sum = sum + e;
          }
          // The sign of a NaN is not kept by arithmetic.
          EXPECT_TRUE(same_bits(sum, run.evsum)) << sum << " " << run.evsum;
        }
}

}  // namespace
