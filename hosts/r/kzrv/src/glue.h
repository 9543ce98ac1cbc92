// The package's compiled side: .Call entry points over the library's core.
//
// Arguments reach these functions already checked and coerced by the R
// code (doubles as REALSXP, sets as 14 x n).  Each entry point still
// checks the types it reads, first thing, so that a direct .Call with
// anything else is an R error rather than a bad read; the error's longjmp
// leaves before any C++ object exists.  Every result is a fresh R vector,
// protected while the next one is allocated.
#pragma once

#define R_NO_REMAP
#define STRICT_R_HEADERS
#include <R.h>
#include <Rinternals.h>

#include <cstdint>
#include <initializer_list>

namespace kzrv::r {

// A double vector of length n.
inline SEXP doubles(R_xlen_t n) { return Rf_allocVector(REALSXP, n); }

// The length of a result under R's recycling rule: 0 if any argument is
// empty, else the longest length.
inline R_xlen_t recycled_length(const SEXP* args, int count) {
  R_xlen_t n = 0;
  for (int i = 0; i < count; ++i) {
    const R_xlen_t len = XLENGTH(args[i]);
    if (len == 0) return 0;
    if (len > n) n = len;
  }
  return n;
}

// Stops unless x is a double vector (of a multiple of `multiple` elements,
// at least `multiple` when `one` is set).
inline void need_doubles(SEXP x, R_xlen_t multiple = 1, bool one = false) {
  if (TYPEOF(x) != REALSXP || XLENGTH(x) % multiple != 0 || (one && XLENGTH(x) != multiple))
    Rf_error("kzrv: internal call with an argument of the wrong type or length");
}

}  // namespace kzrv::r

extern "C" {
SEXP kzrv_r_phid(SEXP z);
SEXP kzrv_r_bvn(SEXP h, SEXP k, SEXP r);
SEXP kzrv_r_cdfbvn(SEXP h, SEXP k, SEXP r);
SEXP kzrv_r_bvnd(SEXP h, SEXP k, SEXP r);
SEXP kzrv_r_tvnd(SEXP h1, SEXP h2, SEXP h3, SEXP r21, SEXP r31, SEXP r32);

SEXP kzrv_r_pr(SEXP x, SEXP pset);
SEXP kzrv_r_pc(SEXP q, SEXP pset);
SEXP kzrv_r_pfn(SEXP q, SEXP pset);
SEXP kzrv_r_prior(SEXP psets);
SEXP kzrv_r_residual(SEXP x, SEXP pset);
SEXP kzrv_r_validate(SEXP psets);

SEXP kzrv_r_solve(SEXP psets, SEXP tol, SEXP method, SEXP sensitivities);
SEXP kzrv_r_equilibria(SEXP pset, SEXP tol, SEXP grid);
SEXP kzrv_r_names(void);
}
