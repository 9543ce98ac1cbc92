// Module bivariate_trivariate_normal: bvn, the five-point bivariate method.
#include "export/legacy.hpp"
#include "normal/bvn.hpp"

extern "C" {

KZRV_EXPORT double bivariate_trivariate_normal_MP_bvn_(const double* h, const double* k,
                                                       const double* r) {
  return kzrv::bvn(*h, *k, *r);
}

}  // extern "C"
