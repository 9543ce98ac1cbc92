// The rows of a table that varies per set (the roots of
// kzrv_equilibria_rows, the items of kzrv_certified_rows), as the library
// writes them: a block of sets is handed to the library's row call, which
// writes whole sets' rows into the room left in the package's vectors and
// is called again from the next set until the block is done; the vectors
// grow when the library asks for more room.  An interrupt is looked for
// between calls.  Every buffer is an R vector held by one protected list,
// so an interrupt (a long jump) leaves nothing behind.
#pragma once

#include <climits>
#include <cstring>

#include "glue.h"

namespace kzrv::r {

// The columns of `table` (unprotected) for the rows of every set, whose
// values are values_width a row; call(b, psets, first, rows) is the
// library's row call on b sets.
template <class Call>
SEXP table_rows(const SetSource& sets, R_xlen_t block, std::int32_t table, R_xlen_t values_width,
                bool sensitivities, Call&& call) {
  const R_xlen_t n = sets.n;
  // values, info, sensitivities, then the sets, counts and items (int64_t
  // storage until the end), and the sets of a block.
  const R_xlen_t widths[6] = {values_width, KZRV_INFO_WIDTH, sensitivities ? KZRV_SENSITIVITIES_WIDTH : 0, 1, 1, 1};
  const SEXPTYPE types[6] = {REALSXP, INTSXP, REALSXP, REALSXP, REALSXP, REALSXP};
  constexpr int psets_at = 6;
  SEXP store = PROTECT(Rf_allocVector(VECSXP, 7));
  R_xlen_t capacity = n < 1 ? 1 : n;
  const auto data = [](SEXP v) -> void* {
    return TYPEOF(v) == REALSXP ? static_cast<void*>(REAL(v)) : static_cast<void*>(INTEGER(v));
  };
  const auto grow = [&](R_xlen_t used, R_xlen_t to) {
    for (int i = 0; i < 6; ++i) {
      SEXP v = VECTOR_ELT(store, i);
      SEXP w = PROTECT(Rf_allocVector(types[i], widths[i] * to));
      const std::size_t bytes = types[i] == REALSXP ? sizeof(double) : sizeof(int);
      if (v != R_NilValue && used > 0)
        std::memcpy(data(w), data(v), static_cast<std::size_t>(widths[i] * used) * bytes);
      SET_VECTOR_ELT(store, i, w);
      UNPROTECT(1);
    }
    capacity = to;
  };
  grow(0, capacity);
  SET_VECTOR_ELT(store, psets_at, doubles(KZRV_NQUANTITIES * block));
  const auto int64_at = [&](int i, R_xlen_t k) {
    return reinterpret_cast<std::int64_t*>(REAL(VECTOR_ELT(store, i))) + k;
  };
  R_xlen_t rows = 0;
  for (R_xlen_t first = 0; first < n; first += block) {
    const R_xlen_t b = n - first < block ? n - first : block;
    const double* psets = set_block(sets, first, b, REAL(VECTOR_ELT(store, psets_at)));
    for (R_xlen_t done = 0; done < b;) {
      if (rows == capacity) grow(rows, 2 * capacity);
      kzrv_rows r{capacity - rows, int64_at(3, rows), int64_at(4, rows), int64_at(5, rows),
                  REAL(VECTOR_ELT(store, 0)) + values_width * rows,
                  INTEGER(VECTOR_ELT(store, 1)) + KZRV_INFO_WIDTH * rows,
                  sensitivities ? REAL(VECTOR_ELT(store, 2)) + KZRV_SENSITIVITIES_WIDTH * rows : nullptr,
                  0, 0, 0};
      const std::int32_t code = call(b, psets, done, &r);
      if (code == KZRV_NEED_ROOM) {
        grow(rows, rows + (r.needs > capacity ? r.needs : capacity));
        continue;
      }
      if (code != 0) Rf_error("kzrv: the library refused a scan (%d)", static_cast<int>(code));
      for (R_xlen_t k = rows; k < rows + r.rows; ++k) *int64_at(3, k) += first + 1;
      rows += r.rows;
      done += r.done;
      R_CheckUserInterrupt();
    }
  }
  // The numbers as doubles, in place.
  for (int i = 3; i < 6; ++i)
    for (R_xlen_t k = 0; k < rows; ++k) {
      const double v = static_cast<double>(*int64_at(i, k));
      std::memcpy(REAL(VECTOR_ELT(store, i)) + k, &v, sizeof v);
    }
  TableRows got{rows, REAL(VECTOR_ELT(store, 0)), INTEGER(VECTOR_ELT(store, 1)),
                sensitivities ? REAL(VECTOR_ELT(store, 2)) : nullptr, REAL(VECTOR_ELT(store, 3)),
                REAL(VECTOR_ELT(store, 4)), REAL(VECTOR_ELT(store, 5))};
  got.values_stride = values_width;
  SEXP out = PROTECT(table_allocate(table, sensitivities, rows, n > INT_MAX));
  table_fill(out, table, sensitivities, got, 0, PROTECT(word_cache()));
  UNPROTECT(3);
  return out;
}

}  // namespace kzrv::r
