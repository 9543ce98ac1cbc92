// The rows of a scan that finds a varying number of items in each set (the
// roots of kzrv_equilibria_sets, the items of kzrv_equilibria_certified),
// a block of sets to a call, with a look for an interrupt between blocks.
// Each set of a block has per_set slots; a set with more items is scanned
// again on its own, with room for what it had (a scan bounded in time may
// find more the second time: then again, with more room).  One row an
// item; a set without items (a count <= 0: an invalid set of the certified
// scan gives its negative code) has one row, the library's slot 0 for it.
// Every buffer is an R vector held by one protected list, so an interrupt
// (a long jump) leaves nothing behind.
#pragma once

#include <cstring>

#include "glue.h"

namespace kzrv::r {

// An output array of the scan: doubles or integers, `width` a slot (0: not
// asked for).
struct ItemArray {
  SEXPTYPE type;
  R_xlen_t width;
};

constexpr int max_item_arrays = 3;

inline void* item_data(SEXP v) {
  return TYPEOF(v) == REALSXP ? static_cast<void*>(REAL(v)) : static_cast<void*>(INTEGER(v));
}

inline R_xlen_t item_bytes(SEXP v) { return TYPEOF(v) == REALSXP ? sizeof(double) : sizeof(int); }

// Element i of list, made at least `length` long, its first `used` entries
// kept: itself when long enough, else one twice the length asked, so that
// appending stays linear.
inline SEXP item_room(SEXP list, R_xlen_t i, R_xlen_t used, R_xlen_t length) {
  SEXP v = VECTOR_ELT(list, i);
  if (XLENGTH(v) >= length) return v;
  SEXP w = PROTECT(Rf_allocVector(TYPEOF(v), 2 * length));
  if (used > 0) std::memcpy(item_data(w), item_data(v), static_cast<std::size_t>(used * item_bytes(v)));
  SET_VECTOR_ELT(list, i, w);
  UNPROTECT(1);
  return w;
}

// The rows of every set: an unprotected list of the arrays gathered, in
// order (each width x rows), then the rows' set numbers, item counts (0
// for a set without items) and item numbers (0 there), as doubles; *rows
// their number.  scan(n, psets, per_set, counts, outputs) scans n sets
// into counts and the arrays (outputs[a]: width x per_set x n, NULL where
// the width is 0).
template <class Scan>
SEXP item_rows(const SetSource& sets, R_xlen_t block, R_xlen_t per_set, const ItemArray* arrays,
               int n_arrays, Scan&& scan, R_xlen_t* rows_out) {
  const R_xlen_t n = sets.n, start = n < 1 ? 1 : n;
  const int a = n_arrays;
  // The block's outputs [0, a), one set's own [a, 2a), the rows' [2a, 3a),
  // then the counts (int64_t storage), one set's count, the sets of the
  // block, and the rows' set numbers, counts and item numbers.
  const int counts_at = 3 * a, one_at = counts_at + 1, psets_at = counts_at + 2, set_at = counts_at + 3;
  SEXP store = PROTECT(Rf_allocVector(VECSXP, 3 * a + 6));
  for (int i = 0; i < a; ++i) {
    SET_VECTOR_ELT(store, i, Rf_allocVector(arrays[i].type, arrays[i].width * per_set * block));
    SET_VECTOR_ELT(store, a + i, Rf_allocVector(arrays[i].type, 0));
    SET_VECTOR_ELT(store, 2 * a + i, Rf_allocVector(arrays[i].type, arrays[i].width * start));
  }
  SET_VECTOR_ELT(store, counts_at, Rf_allocVector(REALSXP, block));
  SET_VECTOR_ELT(store, one_at, Rf_allocVector(REALSXP, 1));
  SET_VECTOR_ELT(store, psets_at, doubles(KZRV_NQUANTITIES * block));
  for (int i = 0; i < 3; ++i) SET_VECTOR_ELT(store, set_at + i, doubles(start));

  void* out[max_item_arrays];
  const auto outputs = [&](int from) {
    for (int i = 0; i < a; ++i) out[i] = arrays[i].width > 0 ? item_data(VECTOR_ELT(store, from + i)) : nullptr;
    return out;
  };
  R_xlen_t rows = 0;
  for (R_xlen_t first = 0; first < n; first += block) {
    const R_xlen_t b = n - first < block ? n - first : block;
    std::int64_t* counts = reinterpret_cast<std::int64_t*>(REAL(VECTOR_ELT(store, counts_at)));
    const double* psets = set_block(sets, first, b, REAL(VECTOR_ELT(store, psets_at)));
    scan(b, psets, per_set, counts, outputs(0));
    for (R_xlen_t j = 0; j < b; ++j) {
      std::int64_t count = counts[j];
      int from = 0;
      R_xlen_t slot = per_set * j;
      for (std::int64_t had = per_set; count > had;) {
        had = count;
        for (int i = 0; i < a; ++i) item_room(store, a + i, 0, arrays[i].width * had);
        std::int64_t* again = reinterpret_cast<std::int64_t*>(REAL(VECTOR_ELT(store, one_at)));
        scan(1, psets + KZRV_NQUANTITIES * j, had, again, outputs(a));
        count = *again;
        from = a;
        slot = 0;
      }
      const R_xlen_t used = count > 0 ? count : 1;
      for (int i = 0; i < a; ++i) {
        const R_xlen_t w = arrays[i].width;
        SEXP to = item_room(store, 2 * a + i, w * rows, w * (rows + used));
        SEXP v = VECTOR_ELT(store, from + i);
        if (w > 0)
          std::memcpy(static_cast<char*>(item_data(to)) + w * rows * item_bytes(to),
                      static_cast<const char*>(item_data(v)) + w * slot * item_bytes(v),
                      static_cast<std::size_t>(w * used * item_bytes(v)));
      }
      double* numbers[3];
      for (int i = 0; i < 3; ++i) numbers[i] = REAL(item_room(store, set_at + i, rows, rows + used));
      for (R_xlen_t k = 0; k < used; ++k, ++rows) {
        numbers[0][rows] = static_cast<double>(first + j + 1);
        numbers[1][rows] = count > 0 ? static_cast<double>(count) : 0.0;
        numbers[2][rows] = count > 0 ? static_cast<double>(k + 1) : 0.0;
      }
    }
    R_CheckUserInterrupt();
  }
  SEXP result = PROTECT(Rf_allocVector(VECSXP, a + 3));
  for (int i = 0; i < a; ++i) SET_VECTOR_ELT(result, i, VECTOR_ELT(store, 2 * a + i));
  for (int i = 0; i < 3; ++i) SET_VECTOR_ELT(result, a + i, VECTOR_ELT(store, set_at + i));
  UNPROTECT(2);
  *rows_out = rows;
  return result;
}

}  // namespace kzrv::r
