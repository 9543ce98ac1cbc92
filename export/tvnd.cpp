// Module bivariate_trivariate_normal: tvnd and its integrand trvfnd, which
// meet in the module variables b2p, b3p, rho, rho21 and rho31 (defined with
// the registry).  tvnd works on those variables themselves, so a host reads
// after a call what the integrand was given, and it integrates the exported
// trvfnd, called by address like any host function.
#include "export/by_address.hpp"
#include "normal/tvnd.hpp"

namespace {

struct ModuleHandover {
  double& b2p;
  double& b3p;
  double& rho;
  double& rho21;
  double& rho31;
};

}  // namespace

extern "C" {

KZRV_EXPORT double bivariate_trivariate_normal_MP_trvfnd_(const double* t) {
  const kzrv::TrivariateHandover ho{bivariate_trivariate_normal_MP_b2p,
                                    bivariate_trivariate_normal_MP_b3p,
                                    bivariate_trivariate_normal_MP_rho,
                                    bivariate_trivariate_normal_MP_rho21,
                                    bivariate_trivariate_normal_MP_rho31};
  return kzrv::trvfnd(*t, ho);
}

KZRV_EXPORT double bivariate_trivariate_normal_MP_tvnd_(const double* limit, const double* correl) {
  ModuleHandover ho{bivariate_trivariate_normal_MP_b2p, bivariate_trivariate_normal_MP_b3p,
                    bivariate_trivariate_normal_MP_rho, bivariate_trivariate_normal_MP_rho21,
                    bivariate_trivariate_normal_MP_rho31};
  kzrv::legacy::ByAddress f{&bivariate_trivariate_normal_MP_trvfnd_};
  return kzrv::tvnd_with(limit, correl, ho, f);
}

}  // extern "C"
