// tvnd_, the trivariate distribution function, on any limits and
// correlations.
//
// Every call returns and leaves its inputs unchanged.  When the limits are
// not NaN and the correlations form a positive definite matrix, the result
// is a probability: not NaN, within
//   max(0, sum_i Phi(h_i) - 2) <= P <= min over pairs of the bivariate
//   distribution function (bvnd_),
// and unchanged, to the integration accuracy, when the variables are
// exchanged (limits with their correlations).  The accuracy checks are
// made where the matrix is comfortably definite (determinant above 1e-3);
// closer to singular only the range [0, 1] is checked.
//
// libkzrv's trivariate (Plackett's identity along a path of matrices) on
// the same arguments: NaN exactly for a NaN argument, a correlation beyond
// +-1 or a matrix that is not semidefinite; otherwise in [0, 1], within
// its bound of tvnd_ (both are accurate to 5e-16) and the same under the
// exchange of variables where the matrix is comfortably definite, and
// never more integrand evaluations than its panel budget allows.
#include <algorithm>

#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"
#include "normal/trivariate_plackett.hpp"

namespace {

double phid(double z) { return bivariate_trivariate_normal_MP_phid_(&z); }
double bvnd(double h, double k, double r) {
  return bivariate_trivariate_normal_MP_bvnd_(&h, &k, &r);
}
double cdf2(double h, double k, double r) { return bvnd(-h, -k, r); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  double limit[3], correl[3];
  for (double& h : limit) h = (mode & 1) ? in.real() : in.between(-10.0, 10.0);
  for (double& c : correl) c = (mode & 2) ? in.real() : in.between(-1.0, 1.0);
  if (mode & 4) limit[1] = limit[0];
  if (mode & 8) limit[2] = -limit[0];

  const double l0[3] = {limit[0], limit[1], limit[2]};
  const double c0[3] = {correl[0], correl[1], correl[2]};
  const double p = bivariate_trivariate_normal_MP_tvnd_(limit, correl);
  for (int i = 0; i < 3; ++i)
    FUZZ_CHECK(fuzz::unchanged(limit[i], l0[i]) && fuzz::unchanged(correl[i], c0[i]), limit[i],
               correl[i]);

  const double r21 = correl[0], r31 = correl[1], r32 = correl[2];
  const bool in_range = std::fabs(r21) < 1.0 && std::fabs(r31) < 1.0 && std::fabs(r32) < 1.0;
  const double det = 1.0 - r21 * r21 - r31 * r31 - r32 * r32 + 2.0 * r21 * r31 * r32;
  const bool limits_ok = !std::isnan(limit[0]) && !std::isnan(limit[1]) && !std::isnan(limit[2]);

  const double q = kzrv::trivariate_plackett(limit, correl);
  const int evaluations = kzrv::trivariate_path::evaluations(limit, correl);
  FUZZ_CHECK(evaluations <= 32 * (2 * kzrv::trivariate_path::max_panels - 1), evaluations);
  const bool no_matrix = std::isnan(r21) || std::isnan(r31) || std::isnan(r32) ||
                         std::fabs(r21) > 1.0 || std::fabs(r31) > 1.0 || std::fabs(r32) > 1.0;
  if (!limits_ok || no_matrix) FUZZ_CHECK(std::isnan(q), q);
  if (limits_ok && !no_matrix && det > 1e-12) FUZZ_CHECK(q >= 0.0 && q <= 1.0, q, det);
  if (limits_ok && in_range && det > 1e-3) {
    FUZZ_CHECK(std::fabs(q - p) <= 1e-15, limit[0], limit[1], limit[2], q - p);
    const double s12[3] = {limit[1], limit[0], limit[2]}, c12[3] = {r21, r32, r31};
    FUZZ_CHECK(std::fabs(kzrv::trivariate_plackett(s12, c12) - q) <= 5e-16, q);
  }

  if (!(in_range && det > 0.0 && limits_ok)) return 0;

  FUZZ_CHECK(p >= -1e-12 && p <= 1.0 + 1e-12, limit[0], limit[1], limit[2], p);
  if (!(det > 1e-3)) return 0;

  const double h1 = limit[0], h2 = limit[1], h3 = limit[2];
  const double err = 1e-12;
  const double upper = std::min({cdf2(h1, h2, r21), cdf2(h1, h3, r31), cdf2(h2, h3, r32)});
  const double lower = std::max(0.0, phid(h1) + phid(h2) + phid(h3) - 2.0);
  FUZZ_CHECK(p <= upper + err, h1, h2, h3, p - upper);
  FUZZ_CHECK(p >= lower - err, h1, h2, h3, p - lower);

  // Variables 1 and 2 exchanged: (h2, h1, h3) with (r21, r32, r31); then
  // 1 and 3: (h3, h2, h1) with (r32, r31, r21).
  const double swapped12[3] = {h2, h1, h3}, corr12[3] = {r21, r32, r31};
  const double swapped13[3] = {h3, h2, h1}, corr13[3] = {r32, r31, r21};
  const double p12 = bivariate_trivariate_normal_MP_tvnd_(swapped12, corr12);
  const double p13 = bivariate_trivariate_normal_MP_tvnd_(swapped13, corr13);
  FUZZ_CHECK(std::fabs(p12 - p) <= err, h1, h2, h3, p12 - p);
  FUZZ_CHECK(std::fabs(p13 - p) <= err, h1, h2, h3, p13 - p);
  return 0;
}
