// The words the package shows, read from libkzrv: quantities, validation
// codes with their meanings, statuses, methods, and the fields of the
// result tables.
#include <cstring>

#include "glue.h"

namespace {

SEXP strings(int n, const char* (*word)(std::int32_t), const std::int32_t* at) {
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) SET_STRING_ELT(out, i, Rf_mkChar(word(at ? at[i] : i)));
  UNPROTECT(1);
  return out;
}

// The codes that have a meaning: 1, then -1, -2, ... up to the first that
// has none (the meaning of 0, which is no code).
int code_count() {
  const char* unknown = kzrv_code_meaning(0);
  int n = 1;
  while (std::strcmp(kzrv_code_meaning(-n), unknown) != 0) ++n;
  return n;
}

// The statuses 0, 1, ... up to the first without a name.
int status_count() {
  const char* unknown = kzrv_status_name(-1);
  int n = 0;
  while (std::strcmp(kzrv_status_name(n), unknown) != 0) ++n;
  return n;
}

int selection_count() {
  int n = 0;
  while (kzrv_selection_name(n) != nullptr) ++n;
  return n;
}

int method_count() {
  int n = 0;
  while (kzrv_method_name(n) != nullptr) ++n;
  return n;
}

}  // namespace

// list(quantities, codes, meanings, statuses, methods, quantity descriptions,
// status descriptions, the meaning of a value that is no code)
SEXP kzrv_r_names(void) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 9));
  SET_VECTOR_ELT(out, 0, strings(KZRV_NQUANTITIES, kzrv_quantity_name, nullptr));
  const int n = code_count();
  SEXP codes = Rf_allocVector(INTSXP, n);
  SET_VECTOR_ELT(out, 1, codes);
  for (int i = 0; i < n; ++i) INTEGER(codes)[i] = i == 0 ? 1 : -i;
  SET_VECTOR_ELT(out, 2, strings(n, kzrv_code_meaning, INTEGER(codes)));
  SET_VECTOR_ELT(out, 3, strings(status_count(), kzrv_status_name, nullptr));
  SET_VECTOR_ELT(out, 4, strings(method_count(), kzrv_method_name, nullptr));
  SET_VECTOR_ELT(out, 5, strings(KZRV_NQUANTITIES, kzrv_quantity_description, nullptr));
  SET_VECTOR_ELT(out, 6, strings(status_count(), kzrv_status_description, nullptr));
  SET_VECTOR_ELT(out, 7, Rf_mkString(kzrv_code_meaning(0)));
  SET_VECTOR_ELT(out, 8, strings(selection_count(), kzrv_selection_name, nullptr));
  UNPROTECT(1);
  return out;
}

// The fields of a table as list(name, kind, source, index).
SEXP kzrv_r_table(SEXP table, SEXP sensitivities) {
  const std::int32_t t = Rf_asInteger(table);
  const std::int32_t size = kzrv_table_size(t, Rf_asLogical(sensitivities) == TRUE);
  if (size < 0) Rf_error("kzrv: internal call with an argument of the wrong type or length");
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SEXP name = Rf_allocVector(STRSXP, size);
  SET_VECTOR_ELT(out, 0, name);
  for (int i = 1; i < 4; ++i) SET_VECTOR_ELT(out, i, Rf_allocVector(INTSXP, size));
  for (std::int32_t i = 0; i < size; ++i) {
    kzrv_field f;
    kzrv_table_field(t, i, &f);
    SET_STRING_ELT(name, i, Rf_mkChar(f.name));
    INTEGER(VECTOR_ELT(out, 1))[i] = f.kind;
    INTEGER(VECTOR_ELT(out, 2))[i] = f.source;
    INTEGER(VECTOR_ELT(out, 3))[i] = f.index;
  }
  UNPROTECT(1);
  return out;
}
