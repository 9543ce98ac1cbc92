// Module global_variables: the index registry, the working set g_pset and
// the routine that writes the default layout.  The trivariate hand-over
// variables of module bivariate_trivariate_normal live here too, so that all
// module state of the library is in one place.
#include "export/legacy.hpp"

extern "C" {

KZRV_EXPORT std::int32_t global_variables_MP_msa = 0, global_variables_MP_mva = 0,
             global_variables_MP_maa = 0, global_variables_MP_mwa = 0,
             global_variables_MP_svva = 0, global_variables_MP_svaa = 0,
             global_variables_MP_svwa = 0, global_variables_MP_sawa = 0,
             global_variables_MP_swwa = 0, global_variables_MP_mcb = 0,
             global_variables_MP_mvb = 0, global_variables_MP_mwb = 0,
             global_variables_MP_svvb = 0, global_variables_MP_svwb = 0;

KZRV_EXPORT double bivariate_trivariate_normal_MP_b2p = 0.0, bivariate_trivariate_normal_MP_b3p = 0.0,
       bivariate_trivariate_normal_MP_rho = 0.0, bivariate_trivariate_normal_MP_rho21 = 0.0,
       bivariate_trivariate_normal_MP_rho31 = 0.0;

KZRV_EXPORT std::int32_t init_kzrv_dll__(void) {
  global_variables_MP_msa = 1;
  global_variables_MP_mva = 2;
  global_variables_MP_maa = 3;
  global_variables_MP_mwa = 4;
  global_variables_MP_svva = 5;
  global_variables_MP_svaa = 6;
  global_variables_MP_svwa = 7;
  global_variables_MP_sawa = 8;
  global_variables_MP_swwa = 9;
  global_variables_MP_mcb = 10;
  global_variables_MP_mvb = 11;
  global_variables_MP_mwb = 12;
  global_variables_MP_svvb = 13;
  global_variables_MP_svwb = 14;
  return 0;
}

}  // extern "C"

namespace kzrv::legacy {

// The array's storage carries the dotted name of the module array; the C++
// name is for the library's own use.
KZRV_EXPORT double g_pset[pset_size] KZRV_ASM_NAME("global_variables_MP_g_pset.data") = {};

Layout registry() noexcept {
  return Layout{{global_variables_MP_msa, global_variables_MP_mva, global_variables_MP_maa,
                 global_variables_MP_mwa, global_variables_MP_svva, global_variables_MP_svaa,
                 global_variables_MP_svwa, global_variables_MP_sawa, global_variables_MP_swwa,
                 global_variables_MP_mcb, global_variables_MP_mvb, global_variables_MP_mwb,
                 global_variables_MP_svvb, global_variables_MP_svwb}};
}

}  // namespace kzrv::legacy
