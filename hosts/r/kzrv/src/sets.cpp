// Parameter sets read where R holds them: a matrix with one set a column
// or a row, or a data frame's columns, a block at a time into the 14
// doubles a set that libkzrv takes.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "glue.h"

namespace kzrv::r {

namespace {

constexpr R_xlen_t quantities = KZRV_NQUANTITIES;

[[noreturn]] void bad_source() {
  Rf_error("kzrv: internal call with an argument of the wrong type or length");
}

}  // namespace

R_xlen_t block_sets(std::int32_t threads) {
  const R_xlen_t used = kzrv_thread_count(threads);
  return used > 4 ? 16384 * used : 65536;
}

SetSource set_source(SEXP source) {
  if (TYPEOF(source) != VECSXP || XLENGTH(source) != 4) bad_source();
  SetSource s{};
  s.by = Rf_asInteger(VECTOR_ELT(source, 0));
  SEXP data = VECTOR_ELT(source, 1);
  SEXP at = VECTOR_ELT(source, 2);
  const double n = Rf_asReal(VECTOR_ELT(source, 3));
  if (!(n >= 0) || TYPEOF(at) != INTSXP || XLENGTH(at) != KZRV_NQUANTITIES) bad_source();
  s.n = static_cast<R_xlen_t>(n);
  if (s.by == 2) {
    if (TYPEOF(data) != VECSXP || XLENGTH(data) != KZRV_NQUANTITIES) bad_source();
    for (int q = 0; q < KZRV_NQUANTITIES; ++q) {
      SEXP col = VECTOR_ELT(data, q);
      if (TYPEOF(col) != REALSXP || XLENGTH(col) != s.n) bad_source();
      s.columns[q] = REAL(col);
    }
    return s;
  }
  if ((s.by != 0 && s.by != 1) || TYPEOF(data) != REALSXP) bad_source();
  const R_xlen_t length = XLENGTH(data);
  if (s.by == 0) {
    if (s.n == 0 ? length % quantities != 0 : length % s.n != 0) bad_source();
    s.rows = s.n == 0 ? quantities : length / s.n;
  } else {
    if (s.n == 0 ? length != 0 : length % s.n != 0) bad_source();
    s.rows = s.n;
  }
  const R_xlen_t positions = s.by == 0 ? s.rows : (s.n == 0 ? quantities : length / s.n);
  for (int q = 0; q < KZRV_NQUANTITIES; ++q) {
    const int a = INTEGER(at)[q];
    if (a < 1 || (s.n > 0 && a > positions)) bad_source();
    s.at[q] = a - 1;
  }
  s.data = REAL(data);
  return s;
}

const double* set_block(const SetSource& s, R_xlen_t first, R_xlen_t count, double* buffer) {
  constexpr R_xlen_t size = KZRV_NQUANTITIES;
  if (s.by == 0) {
    bool standard = s.rows == size;
    for (int q = 0; q < size; ++q) standard = standard && s.at[q] == q;
    if (standard) return s.data + size * first;
    for (R_xlen_t j = 0; j < count; ++j)
      for (int q = 0; q < size; ++q) buffer[size * j + q] = s.data[s.rows * (first + j) + s.at[q]];
  } else {
    // A tile of sets at a time, so that the tile's part of the buffer
    // stays in cache while each quantity's column is read into it.
    constexpr R_xlen_t tile = 256;
    for (R_xlen_t t = 0; t < count; t += tile) {
      const R_xlen_t end = count - t < tile ? count : t + tile;
      for (int q = 0; q < size; ++q) {
        const double* col =
            (s.by == 1 ? s.data + s.rows * s.at[q] : s.columns[q]) + first;
        for (R_xlen_t j = t; j < end; ++j) buffer[size * j + q] = col[j];
      }
    }
  }
  return buffer;
}

}  // namespace kzrv::r

// The sets of a source as one vector of 14 doubles a set.
SEXP kzrv_r_sets(SEXP source) {
  const kzrv::r::SetSource s = kzrv::r::set_source(source);
  SEXP out = PROTECT(kzrv::r::doubles(KZRV_NQUANTITIES * s.n));
  const double* from = kzrv::r::set_block(s, 0, s.n, REAL(out));
  if (from != REAL(out))
    for (R_xlen_t i = 0; i < KZRV_NQUANTITIES * s.n; ++i) REAL(out)[i] = from[i];
  UNPROTECT(1);
  return out;
}

// An integer64 vector (bit64) holds each 64-bit integer in the 8 bytes of
// a double, its NA as the smallest integer.  Its values as doubles: each
// integer up to 2^53 in magnitude exactly, NA as NA; the first value beyond
// that, which no double need hold, is named in the attribute "inexact" (and
// its place left NA), so that the caller refuses the column by name.
SEXP kzrv_r_integer64(SEXP x) {
  if (TYPEOF(x) != REALSXP) Rf_error("kzrv: internal call with an argument of the wrong type");
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(kzrv::r::doubles(n));
  constexpr std::int64_t exact = std::int64_t{1} << 53;
  bool named = false;
  for (R_xlen_t i = 0; i < n; ++i) {
    std::int64_t v;
    std::memcpy(&v, REAL(x) + i, sizeof v);
    if (v == INT64_MIN || v > exact || v < -exact) {
      REAL(out)[i] = NA_REAL;
      if (v != INT64_MIN && !named) {
        char text[32];
        std::snprintf(text, sizeof text, "%" PRId64, v);
        Rf_setAttrib(out, Rf_install("inexact"), Rf_mkString(text));
        named = true;
      }
    } else {
      REAL(out)[i] = static_cast<double>(v);
    }
  }
  UNPROTECT(1);
  return out;
}
