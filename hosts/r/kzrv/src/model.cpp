// The model's probabilities and the validation.  The R code hands every
// set over as 14 doubles in the standard order (it reorders named input),
// so the layout here is always the standard one.
#include "glue.h"
#include "model/equilibrium.hpp"
#include "model/joint_action.hpp"
#include "model/prior.hpp"
#include "model/response.hpp"
#include "model/validate.hpp"

namespace {

kzrv::Params params_of(SEXP pset) {
  return kzrv::resolve(REAL(pset), kzrv::Layout::standard());
}

template <class F>
SEXP over_points(SEXP x, F f) {
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(kzrv::r::doubles(n));
  const double* v = REAL(x);
  double* y = REAL(out);
  for (R_xlen_t j = 0; j < n; ++j) y[j] = f(v[j]);
  UNPROTECT(1);
  return out;
}

}  // namespace

SEXP kzrv_r_pr(SEXP x, SEXP pset) {
  kzrv::r::need_doubles(x);
  kzrv::r::need_doubles(pset, kzrv::pset_size, true);
  const kzrv::Params p = params_of(pset);
  return over_points(x, [&p](double b) { return kzrv::response_probability(b, p); });
}

SEXP kzrv_r_pc(SEXP q, SEXP pset) {
  kzrv::r::need_doubles(q);
  kzrv::r::need_doubles(pset, kzrv::pset_size, true);
  const kzrv::JointActionSet s = kzrv::prepare_joint_action(params_of(pset));
  return over_points(q, [&s](double w) { return kzrv::pc(w, s); });
}

SEXP kzrv_r_pfn(SEXP q, SEXP pset) {
  kzrv::r::need_doubles(q);
  kzrv::r::need_doubles(pset, kzrv::pset_size, true);
  const kzrv::JointActionSet s = kzrv::prepare_joint_action(params_of(pset));
  return over_points(q, [&s](double w) { return kzrv::pfn(w, s); });
}

SEXP kzrv_r_prior(SEXP psets) {
  kzrv::r::need_doubles(psets, kzrv::pset_size);
  const R_xlen_t n = XLENGTH(psets) / kzrv::pset_size;
  SEXP out = PROTECT(kzrv::r::doubles(n));
  const double* sets = REAL(psets);
  for (R_xlen_t j = 0; j < n; ++j)
    REAL(out)[j] = kzrv::pf_prior(kzrv::resolve(sets + j * kzrv::pset_size, kzrv::Layout::standard()));
  UNPROTECT(1);
  return out;
}

// list(residual, pr, pa) at each belief.
SEXP kzrv_r_residual(SEXP x, SEXP pset) {
  kzrv::r::need_doubles(x);
  kzrv::r::need_doubles(pset, kzrv::pset_size, true);
  const kzrv::Params p = params_of(pset);
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  for (int i = 0; i < 3; ++i) SET_VECTOR_ELT(out, i, kzrv::r::doubles(n));
  double* r = REAL(VECTOR_ELT(out, 0));
  double* pr = REAL(VECTOR_ELT(out, 1));
  double* pa = REAL(VECTOR_ELT(out, 2));
  const double* b = REAL(x);
  for (R_xlen_t j = 0; j < n; ++j) {
    const kzrv::Residual at = kzrv::equilibrium_residual(b[j], p);
    r[j] = at.residual;
    pr[j] = at.pr;
    pa[j] = at.pa;
  }
  UNPROTECT(1);
  return out;
}

SEXP kzrv_r_validate(SEXP psets) {
  kzrv::r::need_doubles(psets, kzrv::pset_size);
  const R_xlen_t n = XLENGTH(psets) / kzrv::pset_size;
  SEXP out = PROTECT(Rf_allocVector(INTSXP, n));
  const double* sets = REAL(psets);
  for (R_xlen_t j = 0; j < n; ++j)
    INTEGER(out)[j] = kzrv::check_set(sets + j * kzrv::pset_size, kzrv::Layout::standard());
  UNPROTECT(1);
  return out;
}
