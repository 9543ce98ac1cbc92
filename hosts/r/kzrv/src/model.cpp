// libkzrv's model probabilities and validation.  The R code hands every
// set over as 14 doubles in the standard order (it reorders named input),
// so the layout is always the standard one (NULL).
#include "glue.h"

namespace {

constexpr R_xlen_t pset_size = KZRV_NQUANTITIES;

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

// what: 0 pr(x), 1 pc(q), 2 pfn(q), at each point of x for one set.
SEXP kzrv_r_model(SEXP what, SEXP x, SEXP pset) {
  kzrv::r::need_doubles(x);
  kzrv::r::need_doubles(pset, pset_size, true);
  const double* p = REAL(pset);
  switch (Rf_asInteger(what)) {
    case 0: return over_points(x, [p](double b) { return kzrv_pr(b, p, nullptr); });
    case 1: return over_points(x, [p](double q) { return kzrv_pc(q, p, nullptr); });
    case 2: return over_points(x, [p](double q) { return kzrv_pfn(q, p, nullptr); });
    default: Rf_error("kzrv: internal call with an argument of the wrong type or length");
  }
}

SEXP kzrv_r_prior(SEXP psets) {
  kzrv::r::need_doubles(psets, pset_size);
  const R_xlen_t n = XLENGTH(psets) / pset_size;
  SEXP out = PROTECT(kzrv::r::doubles(n));
  const double* sets = REAL(psets);
  for (R_xlen_t j = 0; j < n; ++j) REAL(out)[j] = kzrv_prior(sets + j * pset_size, nullptr);
  UNPROTECT(1);
  return out;
}

// list(residual, pr, pa) at each belief, by the legacy method; with
// refined, the refined method's list(residual, pr, pa, dr/dx).
SEXP kzrv_r_residual(SEXP x, SEXP pset, SEXP refined) {
  kzrv::r::need_doubles(x);
  kzrv::r::need_doubles(pset, pset_size, true);
  const bool fine = Rf_asLogical(refined) == TRUE;
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, fine ? 4 : 3));
  for (int i = 0; i < (fine ? 4 : 3); ++i) SET_VECTOR_ELT(out, i, kzrv::r::doubles(n));
  double* r = REAL(VECTOR_ELT(out, 0));
  double* pr = REAL(VECTOR_ELT(out, 1));
  double* pa = REAL(VECTOR_ELT(out, 2));
  const double* b = REAL(x);
  const double* p = REAL(pset);
  if (fine) {
    double* slope = REAL(VECTOR_ELT(out, 3));
    for (R_xlen_t j = 0; j < n; ++j)
      r[j] = kzrv_residual_refined(b[j], p, nullptr, pr + j, pa + j, slope + j);
  } else {
    for (R_xlen_t j = 0; j < n; ++j) r[j] = kzrv_residual(b[j], p, nullptr, pr + j, pa + j);
  }
  UNPROTECT(1);
  return out;
}

// The validation codes, a block of sets to a call of kzrv_validate_sets
// (whose count is an int32_t).
SEXP kzrv_r_validate(SEXP psets) {
  kzrv::r::need_doubles(psets, pset_size);
  const R_xlen_t n = XLENGTH(psets) / pset_size;
  SEXP out = PROTECT(Rf_allocVector(INTSXP, n));
  const double* sets = REAL(psets);
  const R_xlen_t block = kzrv::r::block_sets(1);
  for (R_xlen_t first = 0; first < n; first += block) {
    const std::int32_t count = static_cast<std::int32_t>(n - first < block ? n - first : block);
    kzrv_validate_sets(&count, sets + first * pset_size, nullptr, INTEGER(out) + first);
    R_CheckUserInterrupt();
  }
  UNPROTECT(1);
  return out;
}
