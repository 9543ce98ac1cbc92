// The refined model's bivariate routine, bivariate_rational, against the
// exported refined method bvnd_, on any three doubles.
//
// Properties of L(h, k, r) = P(X > h, Y > k):
//  - an infinite limit gives the limit value whatever r is; otherwise a
//    NaN correlation gives 0 and a NaN limit NaN;
//  - otherwise within the Frechet bounds max(0, Q(h) + Q(k) - 1) <= L <=
//    min(Q(h), Q(k)) up to 1e-15, symmetric in h and k to 1e-15, and
//    within 1e-15 of bvnd for correlations in [-1, 1] (both are within
//    3e-16 of the exact value);
//  - the same bits with a prepared first limit and by the code for the base
//    of the architecture as by the dispatched code.
#include <algorithm>

#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"
#include "normal/bivariate_rational.hpp"

namespace {

double bvnd(double h, double k, double r) {
  return bivariate_trivariate_normal_MP_bvnd_(&h, &k, &r);
}

double q(double z) { return 0.5 * std::erfc(z * 0.7071067811865476); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  while (!in.empty()) {
    const std::uint8_t mode = in.byte();
    double h = in.real(), k = in.real();
    const double r = (mode & 1) ? in.between(-1.0, 1.0) : in.real();
    if (mode & 2) k = h;
    if (mode & 4) k = -h;

    const double l = kzrv::bivariate_rational(h, k, r);
    FUZZ_CHECK(fuzz::same_bits(l, kzrv::bivariate_rational(kzrv::prepare_rational_limit(h), k, r)),
               h, k, r, l);
    FUZZ_CHECK(fuzz::same_bits(l, kzrv::detail::bivariate_rational_base(h, k, r)), h, k, r, l);

    if (std::isinf(h) || std::isinf(k)) {
      const double want = h == fuzz::inf || k == fuzz::inf ? 0.0
                          : h == -fuzz::inf ? (k == -fuzz::inf ? 1.0 : q(k))
                                            : q(h);
      FUZZ_CHECK(fuzz::same_bits(l, want), h, k, r, l);
      continue;
    }
    if (std::isnan(r)) {
      FUZZ_CHECK(l == 0.0, h, k, r, l);
      continue;
    }
    if (std::isnan(h) || std::isnan(k)) {
      FUZZ_CHECK(std::isnan(l), h, k, r, l);
      continue;
    }
    FUZZ_CHECK(!std::isnan(l), h, k, r, l);
    const double qh = q(h), qk = q(k);
    const double upper = std::min(qh, qk), lower = std::max(0.0, qh + qk - 1.0);
    if (!(l <= upper + 1e-15 && l >= lower - 1e-15)) fuzz::fail("Frechet bounds", h, k, r, l);
    FUZZ_CHECK(std::fabs(l - kzrv::bivariate_rational(k, h, r)) <= 1e-15, h, k, r, l);
    if (r >= -1.0 && r <= 1.0) FUZZ_CHECK(std::fabs(l - bvnd(h, k, r)) <= 1e-15, h, k, r, l - bvnd(h, k, r));
  }
  return 0;
}
