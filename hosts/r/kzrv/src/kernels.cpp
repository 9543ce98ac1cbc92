// libkzrv's normal kernels over R vectors, with R's recycling: argument i
// of element j is element j mod length(i).  Running indices stand in for
// the modulus, which costs a division per element.  The library gives NaN
// for a NaN argument; an argument that is R's NA gives NA, as R's own
// arithmetic does.
#include "glue.h"

namespace {

// The length of a result under R's recycling rule: 0 if any argument is
// empty, else the longest length.
template <int N>
R_xlen_t recycled_length(const SEXP (&args)[N]) {
  R_xlen_t n = 0;
  for (int i = 0; i < N; ++i) {
    kzrv::r::need_doubles(args[i]);
    const R_xlen_t len = XLENGTH(args[i]);
    if (len == 0) return 0;
    if (len > n) n = len;
  }
  return n;
}

// f(a_1[j], ..., a_N[j]) for j < the recycled length, into a fresh vector.
template <int N, class F>
SEXP over_recycled(const SEXP (&args)[N], F f) {
  const R_xlen_t n = recycled_length(args);
  SEXP out = PROTECT(kzrv::r::doubles(n));
  double* y = REAL(out);
  const double* a[N];
  R_xlen_t len[N], at[N];
  for (int i = 0; i < N; ++i) {
    a[i] = REAL(args[i]);
    len[i] = XLENGTH(args[i]);
    at[i] = 0;
  }
  for (R_xlen_t j = 0; j < n; ++j) {
    double v[N];
    bool na = false;
    for (int i = 0; i < N; ++i) {
      v[i] = a[i][at[i]];
      na = na || R_IsNA(v[i]);
      if (++at[i] == len[i]) at[i] = 0;
    }
    const double value = f(v);
    y[j] = na && ISNAN(value) ? NA_REAL : value;
  }
  UNPROTECT(1);
  return out;
}

}  // namespace

SEXP kzrv_r_phid(SEXP z) {
  const SEXP args[1] = {z};
  return over_recycled(args, [](const double* v) { return kzrv_phid(v[0]); });
}

SEXP kzrv_r_bvn(SEXP h, SEXP k, SEXP r) {
  const SEXP args[3] = {h, k, r};
  return over_recycled(args, [](const double* v) { return kzrv_bvn(v[0], v[1], v[2]); });
}

SEXP kzrv_r_cdfbvn(SEXP h, SEXP k, SEXP r) {
  const SEXP args[3] = {h, k, r};
  return over_recycled(args, [](const double* v) { return kzrv_cdfbvn(v[0], v[1], v[2]); });
}

SEXP kzrv_r_bvnd(SEXP h, SEXP k, SEXP r) {
  const SEXP args[3] = {h, k, r};
  return over_recycled(args, [](const double* v) { return kzrv_bvnd(v[0], v[1], v[2]); });
}

SEXP kzrv_r_tvnd(SEXP h1, SEXP h2, SEXP h3, SEXP r21, SEXP r31, SEXP r32) {
  const SEXP args[6] = {h1, h2, h3, r21, r31, r32};
  return over_recycled(args, [](const double* v) { return kzrv_tvnd(v, v + 3); });
}
