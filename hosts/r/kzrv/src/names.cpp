// The names the package shows: quantities, validation codes, statuses.
#include "glue.hpp"

namespace {
// Until the core carries them.
const char* const quantities[] = {"msa", "mva", "maa", "mwa", "svva", "svaa", "svwa",
                                  "sawa", "swwa", "mcb", "mvb", "mwb", "svvb", "svwb"};
const char* meaning(int code) {
  switch (code) {
    case 1: return "admissible";
    case -1: return "a variance is negative";
    case -2: return "v_A has no variance but a covariance";
    case -3: return "correlation of v_A and a_A beyond +-1";
    case -4: return "correlation of v_A and w_A beyond +-1";
    case -5: return "correlation of a_A and w_A beyond +-1";
    case -6: return "correlation of v_B and w_B beyond +-1";
    case -7: return "party A's covariance matrix is not positive semidefinite";
    case -8: return "index registry outside 1 to 14";
    case -9: return "a value is not a finite number";
    default: return "unknown code";
  }
}
const char* const statuses[] = {"invalid", "root", "end", "jump"};
}  // namespace

// list(quantities, codes, meanings, statuses)
SEXP kzrv_r_names(void) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SEXP q = Rf_allocVector(STRSXP, 14);
  SET_VECTOR_ELT(out, 0, q);
  for (int i = 0; i < 14; ++i) SET_STRING_ELT(q, i, Rf_mkChar(quantities[i]));
  SEXP codes = Rf_allocVector(INTSXP, 10);
  SET_VECTOR_ELT(out, 1, codes);
  SEXP meanings = Rf_allocVector(STRSXP, 10);
  SET_VECTOR_ELT(out, 2, meanings);
  for (int i = 0; i < 10; ++i) {
    INTEGER(codes)[i] = i == 0 ? 1 : -i;
    SET_STRING_ELT(meanings, i, Rf_mkChar(meaning(INTEGER(codes)[i])));
  }
  SEXP s = Rf_allocVector(STRSXP, 4);
  SET_VECTOR_ELT(out, 3, s);
  for (int i = 0; i < 4; ++i) SET_STRING_ELT(s, i, Rf_mkChar(statuses[i]));
  UNPROTECT(1);
  return out;
}
