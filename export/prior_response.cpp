// Model routines: the prior of case f, the response probability, and the
// host's direct access to Phi.
#include "export/legacy.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"
#include "normal/phid.hpp"

extern "C" {

KZRV_EXPORT std::int32_t get_pf_prior_kzrv__(const double* pset, double* prior) {
  *prior = kzrv::pf_prior(kzrv::legacy::lookup(pset));
  return 0;
}

KZRV_EXPORT std::int32_t get_pr_kzrv__(const double* x, const double* pset, double* pr) {
  *pr = kzrv::response_probability(*x, kzrv::legacy::lookup(pset));
  return 0;
}

KZRV_EXPORT std::int32_t phid_test__(const double* x, double* phix) {
  *phix = kzrv::phid(*x);
  return 0;
}

}  // extern "C"
