// The batch solve and the batch scan for every equilibrium, through
// libkzrv's kzrv_solve and kzrv_equilibria_rows, a block of sets to a
// call, with a look for an interrupt between blocks.  The buffers are R
// vectors, so an interrupt (a long jump) leaves nothing behind.
#include <climits>
#include <cmath>
#include <thread>

#include "glue.h"
#include "table_rows.h"

namespace {

constexpr R_xlen_t pset_size = KZRV_NQUANTITIES;
constexpr R_xlen_t value_size = KZRV_VALUES_WIDTH;
constexpr R_xlen_t info_size = KZRV_INFO_WIDTH;
constexpr R_xlen_t sens_size = KZRV_SENSITIVITIES_WIDTH;

kzrv_options checked_options(SEXP options, SEXP sensitivities) {
  const kzrv_options o = kzrv::r::options_of(options);
  if (kzrv_options_problem(&o, Rf_asLogical(sensitivities) == TRUE) != nullptr)
    Rf_error("kzrv: internal call with options the library refuses");
  return o;
}

// beside() on a thread of its own while main() runs on this one (or after
// main() when no thread can be started): both are done on return.
template <class Beside, class Main>
void run_beside(Beside& beside, Main main) noexcept {
  std::thread helper;
  try {
    helper = std::thread([&beside]() noexcept { beside(); });
  } catch (...) {
  }
  main();
  if (helper.joinable())
    helper.join();
  else
    beside();
}

}  // namespace

namespace kzrv::r {

kzrv_options options_of(SEXP values) {
  need_doubles(values, 5, true);
  const double* v = REAL(values);
  kzrv_options o;
  kzrv_default_options(&o);
  o.tol = v[0];
  // The R code passes whole numbers; those beyond the C types are clamped
  // to their ends, where the library's checks see them as what they are.
  o.threads = v[1] > INT_MAX ? INT_MAX : v[1] < INT_MIN ? INT_MIN : static_cast<std::int32_t>(v[1]);
  o.method = v[2] > INT_MAX || v[2] < INT_MIN ? -1 : static_cast<std::int32_t>(v[2]);
  o.grid = v[3] >= 0x1p62 ? INT64_C(1) << 62 : v[3] < -0x1p62 ? -1 : static_cast<std::int64_t>(v[3]);
  o.select = v[4] > INT_MAX || v[4] < INT_MIN ? -1 : static_cast<std::int32_t>(v[4]);
  return o;
}

}  // namespace kzrv::r

// c(tol, threads, method, grid, select): the library's defaults.
SEXP kzrv_r_defaults(void) {
  kzrv_options o;
  kzrv_default_options(&o);
  SEXP out = PROTECT(kzrv::r::doubles(5));
  double* v = REAL(out);
  v[0] = o.tol;
  v[1] = o.threads;
  v[2] = o.method;
  v[3] = static_cast<double>(o.grid);
  v[4] = o.select;
  UNPROTECT(1);
  return out;
}

// NULL, or the words with which the library refuses start sets given
// (starts TRUE) or not with these options.
SEXP kzrv_r_start_problem(SEXP options, SEXP starts) {
  const kzrv_options o = kzrv::r::options_of(options);
  const char* problem = kzrv_start_problem(&o, Rf_asLogical(starts) == TRUE);
  return problem == nullptr ? R_NilValue : Rf_mkString(problem);
}

// The columns of the follow table (KZRV_TABLE_FOLLOW) for the sets of a
// source reached from the start sets of another, with their x* (a double
// a set), in one call of kzrv_solve_from.
SEXP kzrv_r_solve_from(SEXP source, SEXP options, SEXP sensitivities, SEXP start, SEXP start_x) {
  const kzrv::r::SetSource sets = kzrv::r::set_source(source);
  const kzrv::r::SetSource starts = kzrv::r::set_source(start);
  const kzrv_options o = checked_options(options, sensitivities);
  const bool with = Rf_asLogical(sensitivities) == TRUE;
  const R_xlen_t n = sets.n;
  kzrv::r::need_doubles(start_x);
  if (starts.n != n || XLENGTH(start_x) != n || kzrv_start_problem(&o, 1) != nullptr)
    Rf_error("kzrv: internal call with an argument of the wrong type or length");
  SEXP buffers = PROTECT(Rf_allocVector(VECSXP, 5));
  const R_xlen_t width = KZRV_FOLLOW_VALUES_WIDTH;
  SET_VECTOR_ELT(buffers, 0, kzrv::r::doubles(pset_size * n));
  SET_VECTOR_ELT(buffers, 1, kzrv::r::doubles(pset_size * n));
  SET_VECTOR_ELT(buffers, 2, kzrv::r::doubles(width * n));
  SET_VECTOR_ELT(buffers, 3, Rf_allocVector(INTSXP, info_size * n));
  SET_VECTOR_ELT(buffers, 4, kzrv::r::doubles(with ? sens_size * n : 0));
  double* rows = REAL(VECTOR_ELT(buffers, 2));
  std::int32_t* info = INTEGER(VECTOR_ELT(buffers, 3));
  double* sens = with ? REAL(VECTOR_ELT(buffers, 4)) : nullptr;
  if (n > 0) {
    const double* p = kzrv::r::set_block(sets, 0, n, REAL(VECTOR_ELT(buffers, 0)));
    const double* p0 = kzrv::r::set_block(starts, 0, n, REAL(VECTOR_ELT(buffers, 1)));
    if (kzrv_solve_from(n, p, nullptr, &o, p0, REAL(start_x), rows, info, sens) != 0)
      Rf_error("kzrv: internal call with an argument of the wrong type or length");
  }
  SEXP out = PROTECT(kzrv::r::table_allocate(KZRV_TABLE_FOLLOW, with, n, n > INT_MAX));
  kzrv::r::TableRows table{n, rows, info, sens, nullptr, nullptr, nullptr};
  table.values_stride = width;
  kzrv::r::table_fill(out, KZRV_TABLE_FOLLOW, with, table, 0, PROTECT(kzrv::r::word_cache()));
  UNPROTECT(3);
  return out;
}

// NULL, or the words with which the library refuses the option `name`
// given to the certified scan (certified TRUE) or to the other.
SEXP kzrv_r_scan_option_problem(SEXP certified, SEXP name) {
  if (!Rf_isString(name) || XLENGTH(name) != 1 || STRING_ELT(name, 0) == NA_STRING)
    Rf_error("kzrv: internal call with an argument of the wrong type or length");
  const char* problem =
      kzrv_scan_option_problem(Rf_asLogical(certified) == TRUE, CHAR(STRING_ELT(name, 0)));
  return problem == nullptr ? R_NilValue : Rf_mkString(problem);
}

// NULL, or the words with which the library refuses the options.
SEXP kzrv_r_options_problem(SEXP options, SEXP sensitivities) {
  const kzrv_options o = kzrv::r::options_of(options);
  const char* problem = kzrv_options_problem(&o, Rf_asLogical(sensitivities) == TRUE);
  return problem == nullptr ? R_NilValue : Rf_mkString(problem);
}

SEXP kzrv_r_thread_count(SEXP threads) {
  const double t = Rf_asReal(threads);
  return Rf_ScalarInteger(kzrv_thread_count(t > INT_MAX ? INT_MAX : t < -1 ? -1 : static_cast<std::int32_t>(t)));
}

// The columns of the solve's table (KZRV_TABLE_SOLVE) for the sets of a
// source (src/sets.cpp), a block at a time, in two sets of buffers: while
// the library solves block k, a thread of this call reads block k + 1 out
// of R's memory and writes the numbers of block k - 1 into the columns
// (plain memory both, no call into R); R's thread then writes the words of
// block k - 1 and looks for an interrupt, with no other thread running.
SEXP kzrv_r_solve(SEXP source, SEXP options, SEXP sensitivities) {
  const kzrv::r::SetSource sets = kzrv::r::set_source(source);
  const kzrv_options o = checked_options(options, sensitivities);
  const bool with = Rf_asLogical(sensitivities) == TRUE;
  const R_xlen_t n = sets.n;
  // Blocks of at most block_sets, all of about one size.
  const R_xlen_t full = kzrv::r::block_sets(o.threads);
  const R_xlen_t blocks = (n + full - 1) / full;
  const R_xlen_t block = blocks == 0 ? 0 : (n + blocks - 1) / blocks;
  SEXP out = PROTECT(kzrv::r::table_allocate(KZRV_TABLE_SOLVE, with, n, n > INT_MAX));
  SEXP cache = PROTECT(kzrv::r::word_cache());
  SEXP buffers = PROTECT(Rf_allocVector(VECSXP, 8));
  double* psets[2];
  double* results[2];
  std::int32_t* info[2];
  double* sens[2] = {nullptr, nullptr};
  for (int b = 0; b < 2; ++b) {
    SET_VECTOR_ELT(buffers, 4 * b, kzrv::r::doubles(pset_size * block));
    SET_VECTOR_ELT(buffers, 4 * b + 1, kzrv::r::doubles(value_size * block));
    SET_VECTOR_ELT(buffers, 4 * b + 2, Rf_allocVector(INTSXP, info_size * block));
    SET_VECTOR_ELT(buffers, 4 * b + 3, kzrv::r::doubles(with ? sens_size * block : 0));
    psets[b] = REAL(VECTOR_ELT(buffers, 4 * b));
    results[b] = REAL(VECTOR_ELT(buffers, 4 * b + 1));
    info[b] = INTEGER(VECTOR_ELT(buffers, 4 * b + 2));
    if (with) sens[b] = REAL(VECTOR_ELT(buffers, 4 * b + 3));
  }
  const kzrv::r::ColumnPointers columns = kzrv::r::table_pointers(out);
  auto rows_of = [&](int b, R_xlen_t count) {
    return kzrv::r::TableRows{count, results[b], info[b], sens[b], nullptr, nullptr, nullptr};
  };
  const double* current = n > 0 ? kzrv::r::set_block(sets, 0, block, psets[0]) : nullptr;
  R_xlen_t done = 0, last = 0;  // sets written to the columns; sets of the block before
  for (R_xlen_t k = 0, first = 0; first < n; ++k, first += block) {
    const int b = static_cast<int>(k % 2);
    const R_xlen_t count = n - first < block ? n - first : block;
    const R_xlen_t next_count = n - first - count < block ? n - first - count : block;
    const double* next = nullptr;
    auto beside = [&]() noexcept {
      if (next_count > 0) next = kzrv::r::set_block(sets, first + count, next_count, psets[1 - b]);
      if (last > 0)
        kzrv::r::table_fill_numbers(columns, KZRV_TABLE_SOLVE, with, rows_of(1 - b, last), done);
    };
    auto solve = [&]() noexcept { kzrv_solve(count, current, nullptr, &o, results[b], info[b], sens[b]); };
    // A call of one block has nothing to do beside its solve: no thread.
    if (next_count > 0 || last > 0)
      run_beside(beside, solve);
    else
      solve();
    if (last > 0) kzrv::r::table_fill_words(out, KZRV_TABLE_SOLVE, rows_of(1 - b, last), done, cache);
    done += last;
    last = count;
    current = next;
    R_CheckUserInterrupt();
  }
  if (last > 0)
    kzrv::r::table_fill(out, KZRV_TABLE_SOLVE, with, rows_of(static_cast<int>((blocks - 1) % 2), last),
                        done, cache);
  UNPROTECT(3);
  return out;
}

// The columns of the scan's table (KZRV_TABLE_EQUILIBRIA): one row a root
// of each set, or one row for a set without roots (table_rows.h).
SEXP kzrv_r_equilibria(SEXP source, SEXP options, SEXP sensitivities) {
  const kzrv::r::SetSource sets = kzrv::r::set_source(source);
  const kzrv_options o = checked_options(options, sensitivities);
  const bool with = Rf_asLogical(sensitivities) == TRUE;
  // A scan costs about a hundred solves' residuals: blocks of 1 / 64 the sets.
  const R_xlen_t block = kzrv::r::block_sets(o.threads) / 64;
  return kzrv::r::table_rows(sets, block, KZRV_TABLE_EQUILIBRIA, value_size, with,
                             [&](R_xlen_t b, const double* psets, R_xlen_t first, kzrv_rows* r) {
                               return kzrv_equilibria_rows(b, psets, nullptr, &o, first, r);
                             });
}
