// Model routines: party A's joint action probabilities and the host's
// bivariate distribution function.
#include "export/legacy.hpp"
#include "model/joint_action.hpp"
#include "normal/bvn.hpp"

extern "C" {

KZRV_EXPORT std::int32_t get_pc_kzrv__(const double* q, const double* pset, double* pc) {
  *pc = kzrv::pc(*q, kzrv::legacy::lookup(pset));
  return 0;
}

KZRV_EXPORT std::int32_t get_pf_numerator_kzrv__(const double* q, const double* pset,
                                                 double* pfn) {
  *pfn = kzrv::pfn(*q, kzrv::legacy::lookup(pset));
  return 0;
}

// P(X <= h, Y <= k) = L(-h, -k, r); the correlation is passed on as given.
KZRV_EXPORT std::int32_t get_cdfbvn__(const double* h, const double* k, const double* r,
                                      double* cdf) {
  *cdf = kzrv::bvn(-*h, -*k, *r);
  return 0;
}

}  // extern "C"
