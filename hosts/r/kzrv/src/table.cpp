// A result table of libkzrv's schema as R columns: each field of the table
// (kzrv_table_field) becomes one column, read from where the field says.
// Text fields take the library's words; the few distinct words of a column
// are made into R strings once.
#include <climits>

#include "glue.h"

namespace {

// An integer field as an R integer when every value fits, else as doubles
// (row numbers of a long batch).
SEXP numbers(R_xlen_t n, const double* from, bool row_number) {
  const double last = row_number ? (from ? (n ? from[n - 1] : 0) : static_cast<double>(n)) : 0;
  const bool fits = !row_number || last <= INT_MAX;
  SEXP out = Rf_allocVector(fits ? INTSXP : REALSXP, n);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double v = from ? from[i] : static_cast<double>(i + 1);
    if (fits)
      INTEGER(out)[i] = static_cast<int>(v);
    else
      REAL(out)[i] = v;
  }
  return out;
}

// The words of info values -64..63, made into R strings as they are met.
struct Words {
  const char* (*word)(std::int32_t);
  SEXP cache;  // STRSXP of 128, NA_STRING where not yet made

  SEXP of(std::int32_t v) const {
    if (v < -64 || v > 63) return Rf_mkChar(word(v));
    SEXP s = STRING_ELT(cache, v + 64);
    if (s == NA_STRING) {
      s = Rf_mkChar(word(v));
      SET_STRING_ELT(cache, v + 64, s);
    }
    return s;
  }
};

}  // namespace

namespace kzrv::r {

SEXP table_columns(std::int32_t table, bool sensitivities, const TableRows& rows) {
  const std::int32_t size = kzrv_table_size(table, sensitivities ? 1 : 0);
  const R_xlen_t n = rows.n;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, size));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, size));
  SEXP cache = PROTECT(Rf_allocVector(STRSXP, 128));
  for (int i = 0; i < 128; ++i) SET_STRING_ELT(cache, i, NA_STRING);
  for (std::int32_t c = 0; c < size; ++c) {
    kzrv_field f;
    kzrv_table_field(table, c, &f);
    SET_STRING_ELT(names, c, Rf_mkChar(f.name));
    SEXP col = R_NilValue;
    switch (f.source) {
      case KZRV_SOURCE_ROW: col = numbers(n, rows.set, true); break;
      case KZRV_SOURCE_COUNT: col = numbers(n, rows.count, false); break;
      case KZRV_SOURCE_ROOT: col = numbers(n, rows.root, false); break;
      case KZRV_SOURCE_VALUES:
      case KZRV_SOURCE_SENSITIVITY: {
        const bool values = f.source == KZRV_SOURCE_VALUES;
        const double* from = values ? rows.values : rows.sensitivities;
        const R_xlen_t stride = values ? 5 : 42;
        col = doubles(n);
        for (R_xlen_t i = 0; i < n; ++i) REAL(col)[i] = from[stride * i + f.index];
        break;
      }
      case KZRV_SOURCE_INFO: {
        col = Rf_allocVector(f.kind == KZRV_FIELD_BOOLEAN ? LGLSXP : INTSXP, n);
        int* to = f.kind == KZRV_FIELD_BOOLEAN ? LOGICAL(col) : INTEGER(col);
        for (R_xlen_t i = 0; i < n; ++i) to[i] = rows.info[4 * i + f.index];
        break;
      }
      case KZRV_SOURCE_STATUS:
      case KZRV_SOURCE_MEANING: {
        for (int i = 0; i < 128; ++i) SET_STRING_ELT(cache, i, NA_STRING);
        const Words words{f.source == KZRV_SOURCE_STATUS ? kzrv_status_name : kzrv_code_meaning,
                          cache};
        col = Rf_allocVector(STRSXP, n);
        SET_VECTOR_ELT(out, c, col);
        for (R_xlen_t i = 0; i < n; ++i) SET_STRING_ELT(col, i, words.of(rows.info[4 * i + f.index]));
        break;
      }
      default: Rf_error("kzrv: a field of the library's table that this package does not know");
    }
    SET_VECTOR_ELT(out, c, col);
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(3);
  return out;
}

}  // namespace kzrv::r
