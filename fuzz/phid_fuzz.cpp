// Phi: phid_ and phi_ agree bit for bit; NaN in, NaN out; otherwise a value
// in [0, 1], exactly 0 below -37 and exactly 1 above 37, symmetric up to
// the rounding of 1 - p, and non-decreasing between neighbouring doubles.
#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  while (!in.empty()) {
    const double z = in.real();
    const double p = bivariate_trivariate_normal_MP_phid_(&z);
    const double q = bivariate_trivariate_normal_MP_phi_(&z);
    double via_test = -1.0;
    phid_test__(&z, &via_test);
    FUZZ_CHECK(fuzz::same_bits(p, q) && fuzz::same_bits(p, via_test), z, p, q, via_test);
    if (std::isnan(z)) {
      FUZZ_CHECK(std::isnan(p), z, p);
      continue;
    }
    FUZZ_CHECK(p >= 0.0 && p <= 1.0, z, p);
    if (z < -37.0) FUZZ_CHECK(p == 0.0, z, p);
    if (z > 37.0) FUZZ_CHECK(p == 1.0, z, p);
    const double mz = -z;
    const double pm = bivariate_trivariate_normal_MP_phid_(&mz);
    FUZZ_CHECK(std::fabs(p + pm - 1.0) <= 2.3e-16, z, p, pm);
    const double up = std::nextafter(z, fuzz::inf);
    const double pu = bivariate_trivariate_normal_MP_phid_(&up);
    // Hart's rational form and the continued fraction meet at the split
    // point with a step of a few 1e-21 (relative 1e-8 of a 7.7e-13 tail).
    const double slack = std::fabs(z) > 7.0 && std::fabs(z) < 7.2 ? 1e-19 : 0.0;
    FUZZ_CHECK(pu >= p - slack - 1e-15 * p, z, p, pu);
  }
  return 0;
}
