// The per-call path of kzrv_solve for one set: a plain vector of 14
// doubles (no names, no dimensions) and options of plain types are solved
// and laid out as the result's data frame here, in one call; anything
// else returns NULL, and the R code takes its general path, which checks
// and words everything.
#include <cmath>
#include <cstring>

#include "glue.h"

namespace {

bool plain(SEXP x, SEXPTYPE type, R_xlen_t n) {
  return TYPEOF(x) == type && XLENGTH(x) == n && ATTRIB(x) == R_NilValue;
}

}  // namespace

SEXP kzrv_r_solve_one(SEXP x, SEXP tol, SEXP threads, SEXP method, SEXP sensitivities) {
  if (!plain(x, REALSXP, KZRV_NQUANTITIES) || !plain(tol, REALSXP, 1) ||
      !plain(method, STRSXP, 1) || !plain(sensitivities, LGLSXP, 1) ||
      LOGICAL(sensitivities)[0] == NA_LOGICAL || STRING_ELT(method, 0) == NA_STRING)
    return R_NilValue;
  double t;
  if (plain(threads, REALSXP, 1))
    t = REAL(threads)[0];
  else if (plain(threads, INTSXP, 1) && INTEGER(threads)[0] != NA_INTEGER)
    t = INTEGER(threads)[0];
  else
    return R_NilValue;
  if (!(t == std::trunc(t) && t >= 0 && t <= 2147483647.0)) return R_NilValue;
  kzrv_options o;
  kzrv_default_options(&o);
  o.tol = REAL(tol)[0];
  o.threads = static_cast<std::int32_t>(t);
  o.method = -1;
  const char* name = CHAR(STRING_ELT(method, 0));
  for (std::int32_t m = 0; kzrv_method_name(m) != nullptr; ++m)
    if (std::strcmp(name, kzrv_method_name(m)) == 0) o.method = m;
  const bool with = LOGICAL(sensitivities)[0] == TRUE;
  if (o.method < 0 || kzrv_options_problem(&o, with) != nullptr) return R_NilValue;
  double results[KZRV_VALUES_WIDTH], sens[KZRV_SENSITIVITIES_WIDTH];
  std::int32_t info[KZRV_INFO_WIDTH];
  if (kzrv_solve(1, REAL(x), nullptr, &o, results, info, with ? sens : nullptr) != 0)
    return R_NilValue;
  SEXP out = PROTECT(kzrv::r::table_allocate(KZRV_TABLE_SOLVE, with, 1, false));
  const kzrv::r::TableRows rows{1, results, info, with ? sens : nullptr, nullptr, nullptr, nullptr};
  kzrv::r::table_fill(out, KZRV_TABLE_SOLVE, with, rows, 0, PROTECT(kzrv::r::word_cache()));
  SEXP cls = PROTECT(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(cls, 0, Rf_mkChar("kzrv_solution"));
  SET_STRING_ELT(cls, 1, Rf_mkChar("data.frame"));
  SEXP row_names = PROTECT(Rf_allocVector(INTSXP, 2));
  INTEGER(row_names)[0] = NA_INTEGER;  // the compact form of row names 1..1
  INTEGER(row_names)[1] = -1;
  Rf_setAttrib(out, R_RowNamesSymbol, row_names);
  Rf_classgets(out, cls);
  UNPROTECT(4);
  return out;
}
