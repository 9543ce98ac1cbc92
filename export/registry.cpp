// Module global_variables: the index registry, the working set g_pset and
// the routine that writes the default layout.  The trivariate hand-over
// variables of module bivariate_trivariate_normal live here too, so that all
// module state of the library is in one place.
#include "export/legacy.hpp"

extern "C" {

// global_variables_MP_msa, ..., global_variables_MP_svwb.
#define KZRV_QUANTITY(name, NAME, description) \
  KZRV_EXPORT std::int32_t global_variables_MP_##name = 0;
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY

KZRV_EXPORT double bivariate_trivariate_normal_MP_b2p = 0.0, bivariate_trivariate_normal_MP_b3p = 0.0,
       bivariate_trivariate_normal_MP_rho = 0.0, bivariate_trivariate_normal_MP_rho21 = 0.0,
       bivariate_trivariate_normal_MP_rho31 = 0.0;

KZRV_EXPORT std::int32_t init_kzrv_dll__(void) {
  // The standard layout: each quantity at its index + 1.
#define KZRV_QUANTITY(name, NAME, description) global_variables_MP_##name = kzrv::q_##name + 1;
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
  return 0;
}

}  // extern "C"

namespace kzrv::legacy {

// The array's storage carries the dotted name of the module array; the C++
// name is for the library's own use.
KZRV_EXPORT double g_pset[pset_size] KZRV_ASM_NAME("global_variables_MP_g_pset.data") = {};

Layout registry() noexcept {
  return Layout{{
#define KZRV_QUANTITY(name, NAME, description) global_variables_MP_##name,
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
  }};
}

}  // namespace kzrv::legacy
