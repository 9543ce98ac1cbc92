// The normal kernels over R vectors, with R's recycling: argument i of
// element j is element j mod length(i).  Running indices stand in for the
// modulus, which costs a division per element.
#include "glue.h"
#include "normal/bvn.hpp"
#include "normal/bvnd.hpp"
#include "normal/phid.hpp"
#include "normal/tvnd.hpp"

namespace {

// f(a_1[j], ..., a_N[j]) for j < the recycled length, into a fresh vector.
template <int N, class F>
SEXP over_recycled(const SEXP (&args)[N], F f) {
  const R_xlen_t n = kzrv::r::recycled_length(args, N);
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
    for (int i = 0; i < N; ++i) {
      v[i] = a[i][at[i]];
      if (++at[i] == len[i]) at[i] = 0;
    }
    y[j] = f(v);
  }
  UNPROTECT(1);
  return out;
}

}  // namespace

SEXP kzrv_r_phid(SEXP z) {
  kzrv::r::need_doubles(z);
  const SEXP args[1] = {z};
  return over_recycled(args, [](const double* v) { return kzrv::phid(v[0]); });
}

SEXP kzrv_r_bvn(SEXP h, SEXP k, SEXP r) {
  for (SEXP a : {h, k, r}) kzrv::r::need_doubles(a);
  const SEXP args[3] = {h, k, r};
  return over_recycled(args, [](const double* v) { return kzrv::bvn(v[0], v[1], v[2]); });
}

// P(X <= h, Y <= k) = L(-h, -k, r).
SEXP kzrv_r_cdfbvn(SEXP h, SEXP k, SEXP r) {
  for (SEXP a : {h, k, r}) kzrv::r::need_doubles(a);
  const SEXP args[3] = {h, k, r};
  return over_recycled(args, [](const double* v) { return kzrv::bvn(-v[0], -v[1], v[2]); });
}

SEXP kzrv_r_bvnd(SEXP h, SEXP k, SEXP r) {
  for (SEXP a : {h, k, r}) kzrv::r::need_doubles(a);
  const SEXP args[3] = {h, k, r};
  return over_recycled(args, [](const double* v) { return kzrv::bvnd(v[0], v[1], v[2]); });
}

SEXP kzrv_r_tvnd(SEXP h1, SEXP h2, SEXP h3, SEXP r21, SEXP r31, SEXP r32) {
  for (SEXP a : {h1, h2, h3, r21, r31, r32}) kzrv::r::need_doubles(a);
  const SEXP args[6] = {h1, h2, h3, r21, r31, r32};
  return over_recycled(args, [](const double* v) { return kzrv::tvnd(v, v + 3); });
}
