// Module bivariate_trivariate_normal: the refined bivariate upper probability.
#include "export/legacy.hpp"
#include "normal/bvnd.hpp"

extern "C" {

KZRV_EXPORT double bivariate_trivariate_normal_MP_bvnd_(const double* h, const double* k, const double* r) {
  return kzrv::bvnd(*h, *k, *r);
}

}  // extern "C"
