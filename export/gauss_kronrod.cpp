// Module bivariate_trivariate_normal: krnrdd and adoned on a host function.
#include "export/by_address.hpp"
#include "numeric/gauss_kronrod.hpp"

extern "C" {

// The outputs are written after krnrdd has returned, abserr first, so if both pointers name one
// variable it ends up holding the integral.
KZRV_EXPORT std::int32_t bivariate_trivariate_normal_MP_krnrdd_(const double* a, const double* b,
                                                               kzrv_scalar_fn f, double* abserr,
                                                               double* result) {
  kzrv::legacy::ByAddress g{f};
  const kzrv::KronrodEstimate est = kzrv::krnrdd(*a, *b, g);
  *abserr = est.abserr;
  *result = est.result;
  // The 0 is constant and says nothing about accuracy; abserr does.
  return 0;
}

// The integral is the return value itself, with no error estimate beside it.
KZRV_EXPORT double bivariate_trivariate_normal_MP_adoned_(kzrv_scalar_fn f, const double* a,
                                                         const double* b, const double* tol) {
  kzrv::legacy::ByAddress g{f};
  return kzrv::adoned(g, *a, *b, *tol);
}

}  // extern "C"
