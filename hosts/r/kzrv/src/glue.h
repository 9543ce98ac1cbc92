// The package's compiled side: .Call entry points over libkzrv (kzrv.h),
// which the package compiles with the library's core.  The glue calls
// libkzrv's entry points only: the solve, the scan, the branches, the
// validation, the model and the kernels, and the schema, the options
// policy and the words every surface prints.
//
// Arguments reach these functions already checked and coerced by the R
// code (doubles as REALSXP, sets as 14 doubles a set).  Each entry point
// still checks the types it reads, first thing, so that a direct .Call
// with anything else is an R error rather than a bad read.  Counts are
// R_xlen_t throughout: a batch may be a long vector.  Every result is a
// fresh R vector, protected while the next one is allocated, and no C++
// object with a destructor is alive where R may leave by a long jump (an
// error or an interrupt).
#pragma once

#define R_NO_REMAP
#define STRICT_R_HEADERS
#include <R.h>
#include <Rinternals.h>

#include <cstdint>

#include "kzrv.h"

namespace kzrv::r {

// A double vector of length n.
inline SEXP doubles(R_xlen_t n) { return Rf_allocVector(REALSXP, n); }

// A whole number the R code passes, clamped to the range int64_t holds
// (the library's checks see the clamped ends as what they are).
inline std::int64_t whole(double v) {
  return v >= 0x1p62 ? INT64_C(1) << 62 : v < -0x1p62 ? -1 : static_cast<std::int64_t>(v);
}

// Stops unless x is a double vector (of a multiple of `multiple` elements,
// exactly `multiple` when `one` is set).
inline void need_doubles(SEXP x, R_xlen_t multiple = 1, bool one = false) {
  if (TYPEOF(x) != REALSXP || XLENGTH(x) % multiple != 0 || (one && XLENGTH(x) != multiple))
    Rf_error("kzrv: internal call with an argument of the wrong type or length");
}

// Sets handed to the library a block at a time, with a look for an
// interrupt between blocks: 65536 sets, or 16384 a thread the call runs on
// when that is more (a block stays under about 0.2 s of work).
R_xlen_t block_sets(std::int32_t threads);

// Parameter sets as the R code hands them over, list(by, data, at, n),
// read where they lie (no copy of the whole batch):
//   by 0: data a matrix with one set a column, quantity q in row at[q];
//   by 1: data a matrix with one set a row, quantity q in column at[q];
//   by 2: data a list of the 14 quantities' columns, in their order.
struct SetSource {
  int by;
  R_xlen_t n;     // sets
  R_xlen_t rows;  // rows of data (by 0, 1)
  const double* data;
  const double* columns[KZRV_NQUANTITIES];
  int at[KZRV_NQUANTITIES];  // 0-based
};
SetSource set_source(SEXP source);

// Sets first .. first + count - 1, 14 doubles a set in the standard order:
// the source's own memory where it holds them so, else copied into buffer
// (14 x count).
const double* set_block(const SetSource& s, R_xlen_t first, R_xlen_t count, double* buffer);

// The options of a solve or a scan from the R code's c(tol, threads,
// method, grid), each already a number (method -1 for a name that is none).
kzrv_options options_of(SEXP values);

// Rows of a table of the schema: row i has values[values_stride i ..]
// (5 a solve's or a scan's results, 2 a certified item's bounds), info[4 i ..],
// sensitivities[42 i ..] (or none), and, for a scan, its set's number,
// root count and root number (for a solve, row i is set i + 1).
struct TableRows {
  R_xlen_t n;
  const double* values;
  const std::int32_t* info;
  const double* sensitivities;
  const double* set;    // NULL: set offset + i + 1
  const double* count;  // KZRV_SOURCE_COUNT
  const double* root;   // KZRV_SOURCE_ROOT
  R_xlen_t values_stride = KZRV_VALUES_WIDTH;
};

// The columns of `table` (kzrv_table_field, in its order) for n rows, as
// a named list, unfilled; long_rows: row numbers beyond the int range.
SEXP table_allocate(std::int32_t table, bool sensitivities, R_xlen_t n, bool long_rows);

// The columns' data as plain pointers (NULL for text), for writing them
// off R's thread.
constexpr int max_columns = 64;
struct ColumnPointers {
  double* real[max_columns];
  int* integer[max_columns];
};
ColumnPointers table_pointers(SEXP columns);

// Rows offset .. offset + rows.n - 1 of the columns from rows: the numbers
// (plain memory, no call into R: any thread may write them), the words
// (R's thread), or both; cache (word_cache()) holds the R strings of the
// words already made.
void table_fill_numbers(const ColumnPointers& columns, std::int32_t table, bool sensitivities,
                        const TableRows& rows, R_xlen_t offset) noexcept;
void table_fill_words(SEXP columns, std::int32_t table, const TableRows& rows, R_xlen_t offset,
                      SEXP cache);
void table_fill(SEXP columns, std::int32_t table, bool sensitivities, const TableRows& rows,
                R_xlen_t offset, SEXP cache);
SEXP word_cache();

// The columns of a table of items (a map's, the branches') for its first n
// items, read from the call's columns: values (value_width doubles an
// item) and info (info_width int32s an item).
SEXP item_table(std::int32_t table, R_xlen_t n, SEXP values, int value_width, SEXP info,
                int info_width);

}  // namespace kzrv::r

extern "C" {
SEXP kzrv_r_phid(SEXP z);
SEXP kzrv_r_bvn(SEXP h, SEXP k, SEXP r);
SEXP kzrv_r_cdfbvn(SEXP h, SEXP k, SEXP r);
SEXP kzrv_r_bvnd(SEXP h, SEXP k, SEXP r);
SEXP kzrv_r_tvnd(SEXP h1, SEXP h2, SEXP h3, SEXP r21, SEXP r31, SEXP r32);

SEXP kzrv_r_model(SEXP what, SEXP x, SEXP pset);
SEXP kzrv_r_prior(SEXP psets);
SEXP kzrv_r_residual(SEXP x, SEXP pset, SEXP refined);
SEXP kzrv_r_validate(SEXP psets);
SEXP kzrv_r_sets(SEXP source);
SEXP kzrv_r_integer64(SEXP x);

SEXP kzrv_r_solve(SEXP psets, SEXP options, SEXP sensitivities);
SEXP kzrv_r_equilibria(SEXP psets, SEXP options, SEXP sensitivities);
SEXP kzrv_r_options_problem(SEXP options, SEXP sensitivities);
SEXP kzrv_r_defaults(void);
SEXP kzrv_r_start_problem(SEXP options, SEXP starts);
SEXP kzrv_r_scan_option_problem(SEXP certified, SEXP name);
SEXP kzrv_r_solve_from(SEXP source, SEXP options, SEXP sensitivities, SEXP start, SEXP start_x);
SEXP kzrv_r_thread_count(SEXP threads);
SEXP kzrv_r_names(void);
SEXP kzrv_r_table(SEXP table, SEXP sensitivities);
SEXP kzrv_r_branches(SEXP pset, SEXP quantity, SEXP range, SEXP options, SEXP room);
SEXP kzrv_r_branch_defaults(void);
SEXP kzrv_r_branch_problem(SEXP quantity, SEXP range, SEXP options);
SEXP kzrv_r_map(SEXP pset, SEXP quantities, SEXP ranges, SEXP options);
SEXP kzrv_r_map_defaults(void);
SEXP kzrv_r_map_problem(SEXP quantities, SEXP ranges, SEXP options);
SEXP kzrv_r_certified(SEXP psets, SEXP options);
SEXP kzrv_r_certified_problem(SEXP options);
SEXP kzrv_r_certified_built(void);
SEXP kzrv_r_vjp(SEXP psets, SEXP options, SEXP rows, SEXP cotangents);
SEXP kzrv_r_derivative_names(void);
SEXP kzrv_r_solve_one(SEXP x, SEXP tol, SEXP threads, SEXP method, SEXP sensitivities);
}
