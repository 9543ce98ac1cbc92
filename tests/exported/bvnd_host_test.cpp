// The refined bivariate method through its exported name.
#include <cmath>
#include <limits>

#include "support/host_library.hpp"

namespace {

TEST(HostBvnd, ByAddressAndArgumentsUntouched) {
  HostLibrary lib;  // no init: the kernels do not read the registry
  auto bvnd = lib.fn<decltype(bivariate_trivariate_normal_MP_bvnd_)>("bivariate_trivariate_normal_MP_bvnd_");
  auto phid = lib.fn<decltype(bivariate_trivariate_normal_MP_phid_)>("bivariate_trivariate_normal_MP_phid_");

  // One point in each form, against exact values (mpmath).
  struct Case { double h, k, r, want; };
  const Case cases[] = {
      {0.0, 0.0, 0.5, 1.0 / 3.0},
      {0.5, 0.2, 0.85, 0.2701577990991778},
      {0.5, 0.2, -0.95, 0.0005923353057445414},  // r < 0 reflects k inside
      {1.0, 1.0, 0.99, 0.14500353484799436},
  };
  for (const Case& c : cases) {
    double h = c.h, k = c.k, r = c.r;
    EXPECT_NEAR(bvnd(&h, &k, &r), c.want, 1e-15) << c.r;
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(r, c.r);
  }

  // Zero correlation: the exact product of the two Phi values.
  double h = -0.3, k = 1.1, r = 0.0;
  double mh = -h, mk = -k;
  EXPECT_EQ(bvnd(&h, &k, &r), phid(&mh) * phid(&mk));

  // Infinite and NaN arguments.
  const double inf = std::numeric_limits<double>::infinity();
  h = -inf, k = 0.7, r = 0.99;
  mk = -k;
  EXPECT_EQ(bvnd(&h, &k, &r), phid(&mk));
  h = 0.7, k = inf;
  EXPECT_EQ(bvnd(&h, &k, &r), 0.0);
  h = 0.7, k = 0.1, r = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(bvnd(&h, &k, &r), 0.0);
}

}  // namespace
