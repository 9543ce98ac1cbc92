// The two bivariate methods, bvn_ (five-point) and bvnd_ (refined), and the
// host's distribution function get_cdfbvn__, on any three doubles.
//
// Properties of L(h, k, r) = P(X > h, Y > k):
//  - NaN exactly where the routines' rules lead to NaN: a NaN limit gives
//    NaN unless the correlation is NaN (which gives 0), or r is at or
//    beyond -1 (the clamp max(0, NaN) - 0 gives 0; for bvnd already from
//    -0.925, where the correction vanishes with its NaN exponents); an
//    infinite partner limit is taken first (+inf: 0, -inf: Phi of the NaN).
//  - otherwise within the Frechet bounds
//      max(0, Phi(-h) + Phi(-k) - 1) <= L <= min(Phi(-h), Phi(-k)),
//    symmetric in h and k, up to each method's error;
//  - the two methods agree to the five-point method's error, for finite
//    correlations in [-1, 1];
//  - get_cdfbvn__(h, k, r) = bvn_(-h, -k, r) bit for bit, inputs unchanged.
#include <algorithm>

#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"
#include "normal/bvnd.hpp"

namespace {

double phid(double z) { return bivariate_trivariate_normal_MP_phid_(&z); }
double bvn(double h, double k, double r) { return bivariate_trivariate_normal_MP_bvn_(&h, &k, &r); }
double bvnd(double h, double k, double r) {
  return bivariate_trivariate_normal_MP_bvnd_(&h, &k, &r);
}

bool bvn_gives_nan(double h, double k, double r) {
  const bool nan_limit = std::isnan(h) || std::isnan(k);
  if (!nan_limit) return false;
  if (h == fuzz::inf || k == fuzz::inf) return false;
  if (h == -fuzz::inf || k == -fuzz::inf) return true;
  return !std::isnan(r) && r > -1.0;
}

bool bvnd_gives_nan(double h, double k, double r) {
  const bool nan_limit = std::isnan(h) || std::isnan(k);
  if (!nan_limit) return false;
  if (h == fuzz::inf || k == fuzz::inf) return false;
  if (h == -fuzz::inf || k == -fuzz::inf) return true;
  return !std::isnan(r) && r > -kzrv::bvnd_arcsine_below;
}

void check(const char* which, double l, double h, double k, double r, double err) {
  FUZZ_CHECK(!std::isnan(l), h, k, r, l);
  const double ph = phid(-h), pk = phid(-k);
  const double upper = std::min(ph, pk), lower = std::max(0.0, ph + pk - 1.0);
  if (!(l <= upper + err && l >= lower - err)) {
    std::fprintf(stderr, "%s outside its bounds [%.17g, %.17g]\n", which, lower, upper);
    fuzz::fail("Frechet bounds", h, k, r, l);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  while (!in.empty()) {
    const std::uint8_t mode = in.byte();
    double h = in.real(), k = in.real();
    // Half the inputs draw the correlation from [-1, 1], where the methods'
    // regimes and their switches lie.
    const double r = (mode & 1) ? in.between(-1.0, 1.0) : in.real();
    if (mode & 2) k = h;
    if (mode & 4) k = -h;

    const double h0 = h, k0 = k, r0 = r;
    const double a = bvn(h, k, r), d = bvnd(h, k, r);
    double cdf = -1.0;
    const double mh = -h, mk = -k;
    get_cdfbvn__(&mh, &mk, &r, &cdf);
    FUZZ_CHECK(fuzz::unchanged(h, h0) && fuzz::unchanged(k, k0) && fuzz::unchanged(r, r0), h,
               k, r);
    FUZZ_CHECK(fuzz::same_bits(cdf, a), h, k, r, cdf);

    if (std::isnan(r)) {
      // A NaN correlation gives 0, unless an infinite limit gives its value.
      if (!(std::isinf(h) || std::isinf(k))) FUZZ_CHECK(a == 0.0 && d == 0.0, h, k, r, a);
      continue;
    }
    if (bvn_gives_nan(h, k, r)) {
      FUZZ_CHECK(std::isnan(a), h, k, r, a);
    } else if (std::isnan(h) || std::isnan(k)) {
      FUZZ_CHECK(!std::isnan(a), h, k, r, a);
    } else {
      check("bvn", a, h, k, r, 2e-7);
      FUZZ_CHECK(std::fabs(a - bvn(k, h, r)) <= 4e-7, h, k, r, a);
    }
    if (bvnd_gives_nan(h, k, r)) {
      FUZZ_CHECK(std::isnan(d), h, k, r, d);
    } else if (std::isnan(h) || std::isnan(k)) {
      FUZZ_CHECK(!std::isnan(d), h, k, r, d);
    } else {
      check("bvnd", d, h, k, r, 1e-14);
      FUZZ_CHECK(std::fabs(d - bvnd(k, h, r)) <= 2e-15, h, k, r, d);
      FUZZ_CHECK(std::fabs(a - d) <= 2e-7, h, k, r, a - d);
    }
  }
  return 0;
}
