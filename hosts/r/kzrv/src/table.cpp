// A result table of libkzrv's schema as R columns: each field of the table
// (kzrv_table_field) becomes one column, read from where the field says.
// Text fields take the library's words; the few distinct words of a column
// are made into R strings once.
#include <climits>

#include "glue.h"

namespace kzrv::r {

namespace {

// The words of info values -64..63 of a text field, made into R strings
// as they are met (NA_STRING where not yet made).
constexpr int cached_words = 128;

// Each slot owns 128 entries, with v shifted by 64 so that negative codes fit: slot 1 and v = -3
// give 128 - 3 + 64 = 189. A value outside -64..63 gets its string anew each time, and that string
// is held by nothing until the caller stores it.
SEXP word(SEXP cache, int slot, const char* (*words)(std::int32_t), std::int32_t v) {
  if (v < -cached_words / 2 || v >= cached_words / 2) return Rf_mkChar(words(v));
  const R_xlen_t at = static_cast<R_xlen_t>(slot) * cached_words + v + cached_words / 2;
  SEXP s = STRING_ELT(cache, at);
  // Rf_mkChar never returns NA_STRING, not even for the text "NA", so the mark cannot be mistaken
  // for a word.
  if (s == NA_STRING) {
    s = Rf_mkChar(words(v));
    SET_STRING_ELT(cache, at, s);
  }
  return s;
}

}  // namespace

// Makes the named list of columns, n rows each, with the types the fill functions rely on. The
// result is unprotected, so the caller must protect it before allocating again.
SEXP table_allocate(std::int32_t table, bool sensitivities, R_xlen_t n, bool long_rows) {
  const std::int32_t size = kzrv_table_size(table, sensitivities ? 1 : 0);
  // ColumnPointers is filled only up to max_columns, so a wider table stops here instead of losing
  // columns later.
  if (size > max_columns) Rf_error("kzrv: a table of the library wider than this package knows");
  SEXP out = PROTECT(Rf_allocVector(VECSXP, size));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, size));
  for (std::int32_t c = 0; c < size; ++c) {
    kzrv_field f;
    kzrv_table_field(table, c, &f);
    SET_STRING_ELT(names, c, Rf_mkChar(f.name));
    SEXPTYPE type = REALSXP;
    if (f.kind == KZRV_FIELD_TEXT) type = STRSXP;
    if (f.kind == KZRV_FIELD_BOOLEAN) type = LGLSXP;
    // Row numbers beyond the int range (a long batch) are doubles.
    if (f.kind == KZRV_FIELD_INTEGER && !(f.source == KZRV_SOURCE_ROW && long_rows)) type = INTSXP;
    // The new column goes straight into the protected list, which keeps it alive through the next
    // allocations.
    SET_VECTOR_ELT(out, c, Rf_allocVector(type, n));
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(2);
  return out;
}

// Takes the column addresses on R's thread, so that the numbers can later be written without
// touching an R object. They hold only while the list keeps these columns. A text column has both
// pointers null.
ColumnPointers table_pointers(SEXP columns) {
  ColumnPointers p{};
  const R_xlen_t size = XLENGTH(columns);
  for (R_xlen_t c = 0; c < size && c < max_columns; ++c) {
    SEXP col = VECTOR_ELT(columns, c);
    if (TYPEOF(col) == REALSXP) p.real[c] = REAL(col);
    if (TYPEOF(col) == INTSXP) p.integer[c] = INTEGER(col);
    if (TYPEOF(col) == LGLSXP) p.integer[c] = LOGICAL(col);
  }
  return p;
}

// Writes rows offset to offset + n - 1 of the columns that are not text. It may run on a helper
// thread while R's thread is busy, so no call into R may be added here.
void table_fill_numbers(const ColumnPointers& columns, std::int32_t table, bool sensitivities,
                        const TableRows& rows, R_xlen_t offset) noexcept {
  const R_xlen_t n = rows.n;
  const std::int32_t size = kzrv_table_size(table, sensitivities ? 1 : 0);
  for (std::int32_t c = 0; c < size && c < max_columns; ++c) {
    kzrv_field f;
    kzrv_table_field(table, c, &f);
    double* real = columns.real[c] ? columns.real[c] + offset : nullptr;
    int* integer = columns.integer[c] ? columns.integer[c] + offset : nullptr;
    switch (f.source) {
      case KZRV_SOURCE_ROW:
      case KZRV_SOURCE_COUNT:
      case KZRV_SOURCE_ROOT: {
        const double* from = f.source == KZRV_SOURCE_ROW    ? rows.set
                             : f.source == KZRV_SOURCE_COUNT ? rows.count
                                                             : rows.root;
        for (R_xlen_t i = 0; i < n; ++i) {
          // Without an array of its own the number is the row's place in the whole table, counted
          // from 1: offset 1000 and i = 0 give 1001.
          const double v = from ? from[i] : static_cast<double>(offset + i + 1);
          // The column's type decides: row numbers of a long batch were allocated as doubles, so
          // integer is null for them.
          if (integer)
            integer[i] = static_cast<int>(v);
          else
            real[i] = v;
        }
        break;
      }
      case KZRV_SOURCE_VALUES:
      case KZRV_SOURCE_SENSITIVITY: {
        const bool values = f.source == KZRV_SOURCE_VALUES;
        // Starting at f.index and stepping a whole row at a time picks out one field: with index 2
        // and stride 10, rows 0, 1 and 2 are read at 2, 12 and 22.
        const double* from = (values ? rows.values : rows.sensitivities) + f.index;
        const R_xlen_t stride = values ? rows.values_stride : KZRV_SENSITIVITIES_WIDTH;
        for (R_xlen_t i = 0; i < n; ++i) real[i] = from[stride * i];
        break;
      }
      case KZRV_SOURCE_INFO:
        // Boolean columns are written here too, as R stores logicals as ints.
        for (R_xlen_t i = 0; i < n; ++i) integer[i] = rows.info[KZRV_INFO_WIDTH * i + f.index];
        break;
      default: break;  // text: table_fill_words
    }
  }
}

// Makes and stores R strings, so it must run on R's thread. The width comes from the list itself,
// so no sensitivities flag is needed.
void table_fill_words(SEXP columns, std::int32_t table, const TableRows& rows, R_xlen_t offset,
                      SEXP cache) {
  const std::int32_t size = static_cast<std::int32_t>(XLENGTH(columns));
  int text = 0;
  for (std::int32_t c = 0; c < size; ++c) {
    kzrv_field f;
    kzrv_table_field(table, c, &f);
    if (f.source != KZRV_SOURCE_STATUS && f.source != KZRV_SOURCE_MEANING &&
        f.source != KZRV_SOURCE_KIND)
      continue;
    const char* (*words)(std::int32_t) = f.source == KZRV_SOURCE_STATUS  ? kzrv_status_name
                                         : f.source == KZRV_SOURCE_KIND ? kzrv_item_kind_name
                                                                         : kzrv_code_meaning;
    // Slots go to text columns in column order, and an entry does not record which function gave
    // its word, so a cache should stay with one table.
    const int slot = text++ % 2;
    SEXP col = VECTOR_ELT(columns, c);
    for (R_xlen_t i = 0; i < rows.n; ++i) {
      // The row of a set without items has no kind.
      const bool none = f.source == KZRV_SOURCE_KIND && rows.root && rows.root[i] == 0;
      // The string is stored as soon as word returns it, with no allocation between, so an
      // uncached one needs no protection.
      SET_STRING_ELT(col, offset + i,
                     none ? NA_STRING : word(cache, slot, words, rows.info[KZRV_INFO_WIDTH * i + f.index]));
    }
  }
}

// Both steps in turn on R's thread, for a caller with no other work to overlap. The offset counts
// the rows already written, and the cache can be passed on from block to block.
void table_fill(SEXP columns, std::int32_t table, bool sensitivities, const TableRows& rows,
                R_xlen_t offset, SEXP cache) {
  table_fill_numbers(table_pointers(columns), table, sensitivities, rows, offset);
  table_fill_words(columns, table, rows, offset, cache);
}

SEXP word_cache() {
  SEXP cache = PROTECT(Rf_allocVector(STRSXP, 2 * cached_words));
  // R fills a new character vector with empty strings, which word would take for words already
  // made, so each entry must be marked first.
  for (int i = 0; i < 2 * cached_words; ++i) SET_STRING_ELT(cache, i, NA_STRING);
  UNPROTECT(1);
  return cache;
}

SEXP item_table(std::int32_t table, R_xlen_t n, SEXP values, int value_width, SEXP info,
                int info_width) {
  SEXP out = PROTECT(table_allocate(table, false, n, false));
  const double* v = REAL(values);
  const int* in = INTEGER(info);
  for (R_xlen_t c = 0; c < XLENGTH(out); ++c) {
    kzrv_field f;
    kzrv_table_field(table, static_cast<std::int32_t>(c), &f);
    const char* (*words)(std::int32_t) = nullptr;
    if (f.source == KZRV_SOURCE_CURVE_END) words = kzrv_curve_end_name;
    if (f.source == KZRV_SOURCE_CURVE_ORIGIN) words = kzrv_curve_origin_name;
    if (f.source == KZRV_SOURCE_BRANCH_STATUS) words = kzrv_branch_status_name;
    if (f.source == KZRV_SOURCE_BRANCH_ORIGIN) words = kzrv_branch_origin_name;
    SEXP col = VECTOR_ELT(out, c);
    for (R_xlen_t i = 0; i < n; ++i) {
      const int word = in[info_width * i + f.index];
      if (words != nullptr) {
        SET_STRING_ELT(col, i, Rf_mkChar(words(word)));
        continue;
      }
      switch (f.source) {
        case KZRV_SOURCE_VALUES: REAL(col)[i] = v[value_width * i + f.index]; break;
        case KZRV_SOURCE_INFO:
          if (f.kind == KZRV_FIELD_BOOLEAN)
            LOGICAL(col)[i] = word != 0;
          else
            INTEGER(col)[i] = word;
          break;
        case KZRV_SOURCE_POSITION: INTEGER(col)[i] = static_cast<int>(i); break;
        default: Rf_error("kzrv: a field of an item of a source this package does not know");
      }
    }
  }
  UNPROTECT(1);
  return out;
}

}  // namespace kzrv::r
