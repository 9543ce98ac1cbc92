// Module bivariate_trivariate_normal: phid and phi.
#include "export/legacy.hpp"
#include "normal/phid.hpp"

extern "C" {

KZRV_EXPORT double bivariate_trivariate_normal_MP_phid_(const double* z) {
  return kzrv::phid(*z);
}

// phi works on its own copy of the argument and hands it to phid.
KZRV_EXPORT double bivariate_trivariate_normal_MP_phi_(const double* z) {
  const double local = *z;
  return bivariate_trivariate_normal_MP_phid_(&local);
}

}  // extern "C"
