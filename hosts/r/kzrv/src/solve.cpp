// The per-set solve and the scan for every equilibrium of a set.
#include "glue.h"
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/refined_set.hpp"
#include "model/solve_set.hpp"

// list(results 5 x n: x*, pr, pa, prior, r(x*); info 4 x n: code, status,
// bracketed, NaN at 0; sensitivities 42 x n or NULL).  method 0 is the
// legacy solve, 1 the refined one; the R code asks for sensitivities with
// the refined method only.
SEXP kzrv_r_solve(SEXP psets, SEXP tol, SEXP method, SEXP sensitivities) {
  kzrv::r::need_doubles(psets, kzrv::pset_size);
  kzrv::r::need_doubles(tol, 1, true);
  const bool refined = Rf_asInteger(method) == 1;
  const bool with_sensitivities = refined && Rf_asLogical(sensitivities) == TRUE;
  const R_xlen_t n = XLENGTH(psets) / kzrv::pset_size;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(out, 0, Rf_allocMatrix(REALSXP, 5, static_cast<int>(n)));
  SET_VECTOR_ELT(out, 1, Rf_allocMatrix(INTSXP, 4, static_cast<int>(n)));
  if (with_sensitivities)
    SET_VECTOR_ELT(out, 2, Rf_allocMatrix(REALSXP, kzrv::sensitivity_count, static_cast<int>(n)));
  double* res = REAL(VECTOR_ELT(out, 0));
  int* info = INTEGER(VECTOR_ELT(out, 1));
  double* sens = with_sensitivities ? REAL(VECTOR_ELT(out, 2)) : nullptr;
  const double t = Rf_asReal(tol);
  const double* sets = REAL(psets);
  for (R_xlen_t j = 0; j < n; ++j) {
    const double* set = sets + j * kzrv::pset_size;
    const kzrv::SetSolution s =
        refined ? kzrv::solve_set_refined(set, kzrv::Layout::standard(), t,
                                          sens ? sens + j * kzrv::sensitivity_count : nullptr)
                : kzrv::solve_set(set, kzrv::Layout::standard(), t);
    const kzrv::EquilibriumReport& e = s.report;
    double* r = res + 5 * j;
    r[0] = e.eq.x;
    r[1] = e.eq.pr;
    r[2] = e.eq.pa;
    r[3] = e.eq.prior;
    r[4] = e.residual;
    int* f = info + 4 * j;
    f[0] = s.code;
    f[1] = static_cast<int>(e.status);
    f[2] = e.bracketed ? 1 : 0;
    f[3] = e.nan_at_zero ? 1 : 0;
  }
  UNPROTECT(1);
  return out;
}

// A 4 x count matrix: x, pr(x), pa(x), r(x) of every root found.
SEXP kzrv_r_equilibria(SEXP pset, SEXP tol, SEXP grid) {
  kzrv::r::need_doubles(pset, kzrv::pset_size, true);
  kzrv::r::need_doubles(tol, 1, true);
  kzrv::r::need_doubles(grid, 1, true);
  const kzrv::Params p = kzrv::resolve(REAL(pset), kzrv::Layout::standard());
  const double t = Rf_asReal(tol);
  const std::int64_t intervals = static_cast<std::int64_t>(Rf_asReal(grid));
  const std::int64_t count = kzrv::find_equilibria(p, t, intervals, nullptr, 0);
  SEXP out = PROTECT(Rf_allocMatrix(REALSXP, 4, static_cast<int>(count)));
  kzrv::find_equilibria(p, t, intervals, REAL(out), count);
  UNPROTECT(1);
  return out;
}
