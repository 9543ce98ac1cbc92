// krnrdd_ and adoned_ on random polynomials, intervals and tolerances, and
// on integrands that return any double.
//
// A polynomial of degree at most 21 is integrated exactly by the 11-point
// Gauss rule and so by the 23-point Kronrod rule, up to rounding: both
// estimates must match the exact integral to a rounding bound scaled by
// the size of the terms, |b - a| sum |c_i| max(|a|, |b|)^i.  Every
// evaluation lies strictly between the ends (or at them, for a = b); a rule
// application costs 23 evaluations, adoned at least 3 and at most 199 of
// them; error estimates are never negative; the inputs are not written.
// (Nodes are checked against the ends up to a few ulps of their rounding.)
// A hostile integrand (NaN, infinities, huge values) must still end within
// the same number of evaluations.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"

namespace {

struct Poly {
  int degree = 0;
  double c[22] = {};
  double operator()(double x) const {
    double v = c[degree];
    for (int i = degree - 1; i >= 0; --i) v = v * x + c[i];
    return v;
  }
  // In extended precision: the difference of the primitive at the ends
  // cancels where the interval is short against the ends' size.
  long double primitive(double x) const {
    long double v = static_cast<long double>(c[degree]) / (degree + 1);
    for (int i = degree - 1; i >= 0; --i) v = v * x + static_cast<long double>(c[i]) / (i + 1);
    return v * x;
  }
};

Poly poly;
bool hostile = false;
std::vector<double> hostile_values;
long evaluations = 0;
double lo_end = 0, hi_end = 0, slack = 0;
bool outside = false;

double integrand(const double* x) {
  ++evaluations;
  if (!(*x >= lo_end - slack && *x <= hi_end + slack)) outside = true;
  if (hostile) return hostile_values[static_cast<std::size_t>(evaluations) % hostile_values.size()];
  return poly(*x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  hostile = (mode & 3) == 3;
  const double a = (mode & 4) ? in.real() : in.between(-50.0, 50.0);
  const double b = (mode & 8) ? in.real() : in.between(-50.0, 50.0);
  double tol = (mode & 16) ? in.real() : std::pow(10.0, -in.between(0.0, 20.0));
  poly.degree = in.integer(0, 21, false);
  double scale = 0.0, pscale = 0.0;
  const double m = std::max(std::fabs(a), std::fabs(b));
  for (int i = 0; i <= poly.degree; ++i) {
    poly.c[i] = in.between(-10.0, 10.0);
    scale += std::fabs(poly.c[i]) * std::pow(m, i);
    pscale += std::fabs(poly.c[i]) * std::pow(m, i + 1) / (i + 1);
  }
  hostile_values.clear();
  for (int i = 0; i < 8; ++i) hostile_values.push_back(in.real());
  lo_end = std::min(a, b);
  hi_end = std::max(a, b);
  // Nodes are centre -+ half x_j, each rounded: a few ulps of the ends.
  slack = 4.5e-16 * m + 1e-322;  // and a few units among denormals
  const bool finite_ends = std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a);
  const bool exact_case = !hostile && finite_ends && std::isfinite(scale) && pscale < 1e200;
  // Rounding of the rule's sums, and of the extended-precision primitive.
  const double bound = 1e-13 * std::fabs(b - a) * scale + 1e-17 * pscale + 1e-300;

  double abserr = -1.0, result = 0.0;
  evaluations = 0;
  outside = false;
  const double a0 = a, b0 = b, tol0 = tol;
  bivariate_trivariate_normal_MP_krnrdd_(&a, &b, integrand, &abserr, &result);
  FUZZ_CHECK(evaluations == 23, static_cast<double>(evaluations));
  FUZZ_CHECK(abserr >= 0.0 || std::isnan(abserr), abserr);
  if (finite_ends) FUZZ_CHECK(!outside, a, b);
  const double exact =
      exact_case ? static_cast<double>(poly.primitive(b) - poly.primitive(a)) : 0.0;
  if (exact_case) FUZZ_CHECK(std::fabs(result - exact) <= bound, a, b, result, exact);

  evaluations = 0;
  outside = false;
  const double total = bivariate_trivariate_normal_MP_adoned_(integrand, &a, &b, &tol);
  FUZZ_CHECK(evaluations >= 69 && evaluations <= 4577 && evaluations % 23 == 0,
             static_cast<double>(evaluations));
  if (finite_ends) FUZZ_CHECK(!outside, a, b);
  if (exact_case) FUZZ_CHECK(std::fabs(total - exact) <= 4 * bound, a, b, total, exact);
  FUZZ_CHECK(fuzz::unchanged(a, a0) && fuzz::unchanged(b, b0) && fuzz::unchanged(tol, tol0), a,
             b, tol);
  return 0;
}
