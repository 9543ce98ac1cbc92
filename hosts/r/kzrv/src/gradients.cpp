// The vector-Jacobian product of the solve through libkzrv's
// kzrv_solve_vjp, a block of sets to a call, with a look for an interrupt
// between blocks; the gradients as an n x 14 matrix, one set a row.
#include <cstdint>
#include <string_view>

#include "glue.h"

// list(gradient, derivative) for the sets of a source: gradient an n x 14
// matrix, derivative the integer codes (enum kzrv_derivative).  rows is
// NULL (each set solved here) or list(results 5 x n, info 4 x n) as the
// solve lays them out; cotangents a k x n matrix (k of x*, pr*, pa*).
SEXP kzrv_r_vjp(SEXP source, SEXP options, SEXP rows, SEXP cotangents) {
  const kzrv::r::SetSource sets = kzrv::r::set_source(source);
  const kzrv_options o = kzrv::r::options_of(options);
  const R_xlen_t n = sets.n;
  kzrv::r::need_doubles(cotangents);
  const R_xlen_t k = n == 0 ? 1 : XLENGTH(cotangents) / n;
  if (k < 1 || k > KZRV_COTANGENTS || XLENGTH(cotangents) != k * n)
    Rf_error("kzrv: internal call with an argument of the wrong type or length");
  const double* results = nullptr;
  const std::int32_t* info = nullptr;
  if (rows != R_NilValue) {
    if (TYPEOF(rows) != VECSXP || XLENGTH(rows) != 2) Rf_error("kzrv: internal call with rows of the wrong type");
    SEXP r = VECTOR_ELT(rows, 0), i = VECTOR_ELT(rows, 1);
    if (TYPEOF(r) != REALSXP || XLENGTH(r) != KZRV_VALUES_WIDTH * n || TYPEOF(i) != INTSXP ||
        XLENGTH(i) != KZRV_INFO_WIDTH * n)
      Rf_error("kzrv: internal call with rows of the wrong type or length");
    results = REAL(r);
    info = INTEGER(i);
  }
  const R_xlen_t block = kzrv::r::block_sets(o.threads);
  const R_xlen_t b = n < block ? n : block;
  SEXP gradient = PROTECT(Rf_allocMatrix(REALSXP, static_cast<int>(n), KZRV_NQUANTITIES));
  SEXP derivative = PROTECT(Rf_allocVector(INTSXP, n));
  SEXP psets = PROTECT(kzrv::r::doubles(KZRV_NQUANTITIES * b));
  SEXP by_set = PROTECT(kzrv::r::doubles(KZRV_NQUANTITIES * b));
  double* g = REAL(gradient);
  for (R_xlen_t first = 0; first < n; first += b) {
    const R_xlen_t count = n - first < b ? n - first : b;
    const double* p = kzrv::r::set_block(sets, first, count, REAL(psets));
    if (kzrv_solve_vjp(count, p, nullptr, &o,
                       results == nullptr ? nullptr : results + KZRV_VALUES_WIDTH * first,
                       info == nullptr ? nullptr : info + KZRV_INFO_WIDTH * first,
                       static_cast<std::int32_t>(k), REAL(cotangents) + k * first, REAL(by_set),
                       INTEGER(derivative) + first) != 0)
      Rf_error("kzrv: internal call with options the library refuses");
    const double* s = REAL(by_set);
    for (R_xlen_t j = 0; j < count; ++j)
      for (int q = 0; q < KZRV_NQUANTITIES; ++q) g[first + j + n * q] = s[KZRV_NQUANTITIES * j + q];
    R_CheckUserInterrupt();
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(out, 0, gradient);
  SET_VECTOR_ELT(out, 1, derivative);
  UNPROTECT(5);
  return out;
}

// The words of the derivatives, enum kzrv_derivative 0, 1, ...
SEXP kzrv_r_derivative_names(void) {
  int count = 0;
  while (std::string_view(kzrv_derivative_name(count)) != "unknown") ++count;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, count));
  for (int d = 0; d < count; ++d) SET_STRING_ELT(out, d, Rf_mkChar(kzrv_derivative_name(d)));
  UNPROTECT(1);
  return out;
}
