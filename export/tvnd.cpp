// Module bivariate_trivariate_normal: tvnd and its integrand trvfnd, which
// meet in the module variables b2p, b3p, rho, rho21 and rho31 (defined with
// the registry).  tvnd starts from what those variables hold and leaves in
// them the hand-over values of the call, so a host reads afterwards what
// the integrand was given; the exported trvfnd integrates on them.
#include "export/legacy.hpp"
#include "normal/tvnd.hpp"

namespace {

kzrv::TrivariateHandover module_handover() noexcept {
  return {bivariate_trivariate_normal_MP_b2p, bivariate_trivariate_normal_MP_b3p,
          bivariate_trivariate_normal_MP_rho, bivariate_trivariate_normal_MP_rho21,
          bivariate_trivariate_normal_MP_rho31};
}

}  // namespace

extern "C" {

KZRV_EXPORT double bivariate_trivariate_normal_MP_trvfnd_(const double* t) {
  return kzrv::trvfnd(*t, module_handover());
}

KZRV_EXPORT double bivariate_trivariate_normal_MP_tvnd_(const double* limit, const double* correl) {
  kzrv::TrivariateHandover ho = module_handover();
  const double p = kzrv::tvnd(limit, correl, ho);
  bivariate_trivariate_normal_MP_b2p = ho.b2p;
  bivariate_trivariate_normal_MP_b3p = ho.b3p;
  bivariate_trivariate_normal_MP_rho = ho.rho;
  bivariate_trivariate_normal_MP_rho21 = ho.rho21;
  bivariate_trivariate_normal_MP_rho31 = ho.rho31;
  return p;
}

}  // extern "C"
