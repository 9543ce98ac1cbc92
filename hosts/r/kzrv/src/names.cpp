// The names the package shows, read from the core: quantities, validation
// codes with their meanings, statuses.
#include <cstring>

#include "glue.h"
#include "model/names.hpp"
#include "model/parameters.hpp"

namespace {

// The codes that have a meaning: 1, then -1, -2, ... up to the first that
// has none.
int code_count() {
  const char* unknown = kzrv::code_meaning(0);
  int n = 1;
  while (std::strcmp(kzrv::code_meaning(-n), unknown) != 0) ++n;
  return n;
}

// The statuses 0, 1, ... up to the first without a name.
int status_count() {
  const char* unknown = kzrv::status_name(-1);
  int n = 0;
  while (std::strcmp(kzrv::status_name(n), unknown) != 0) ++n;
  return n;
}

}  // namespace

// list(quantities, codes, meanings, statuses)
SEXP kzrv_r_names(void) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SEXP q = Rf_allocVector(STRSXP, kzrv::quantity_count);
  SET_VECTOR_ELT(out, 0, q);
  for (int i = 0; i < kzrv::quantity_count; ++i)
    SET_STRING_ELT(q, i, Rf_mkChar(kzrv::quantity_name(i)));
  const int n = code_count();
  SEXP codes = Rf_allocVector(INTSXP, n);
  SET_VECTOR_ELT(out, 1, codes);
  SEXP meanings = Rf_allocVector(STRSXP, n);
  SET_VECTOR_ELT(out, 2, meanings);
  for (int i = 0; i < n; ++i) {
    INTEGER(codes)[i] = i == 0 ? 1 : -i;
    SET_STRING_ELT(meanings, i, Rf_mkChar(kzrv::code_meaning(INTEGER(codes)[i])));
  }
  const int statuses = status_count();
  SEXP s = Rf_allocVector(STRSXP, statuses);
  SET_VECTOR_ELT(out, 3, s);
  for (int i = 0; i < statuses; ++i) SET_STRING_ELT(s, i, Rf_mkChar(kzrv::status_name(i)));
  UNPROTECT(1);
  return out;
}
