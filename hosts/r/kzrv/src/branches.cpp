// The branches of equilibria of one set through libkzrv's kzrv_branches:
// the library's columns into R vectors (called again with the room its
// counts ask for when the first call's was too small), then each of its
// tables in the schema (KZRV_TABLE_BRANCH_*) as a list of columns, read
// where its fields say.
#include <algorithm>
#include <cstdint>

#include "glue.h"

namespace {

constexpr std::int32_t tables[3] = {KZRV_TABLE_BRANCH_POINTS, KZRV_TABLE_BRANCH_FOLDS, KZRV_TABLE_BRANCHES};
constexpr int value_fields[3] = {KZRV_BRANCH_POINT_VALUES_WIDTH, KZRV_BRANCH_FOLD_VALUES_WIDTH,
                                 KZRV_BRANCH_VALUES_WIDTH};
constexpr int info_fields[3] = {KZRV_BRANCH_POINT_INFO_WIDTH, KZRV_BRANCH_FOLD_INFO_WIDTH,
                                KZRV_BRANCH_INFO_WIDTH};

kzrv_branch_options options_of(SEXP options) {
  kzrv::r::need_doubles(options, 5, true);
  const double* v = REAL(options);
  kzrv_branch_options o;
  kzrv_default_branch_options(&o);
  o.tol = v[0];
  o.max_step = v[1];
  o.max_points = kzrv::r::whole(v[2]);
  o.grid = kzrv::r::whole(v[3]);
  o.scans = kzrv::r::whole(v[4]);
  return o;
}

}  // namespace

// c(tol, max_step, max_points, grid, scans): the library's defaults.
SEXP kzrv_r_branch_defaults(void) {
  kzrv_branch_options o;
  kzrv_default_branch_options(&o);
  SEXP out = PROTECT(kzrv::r::doubles(5));
  double* v = REAL(out);
  v[0] = o.tol;
  v[1] = o.max_step;
  v[2] = static_cast<double>(o.max_points);
  v[3] = static_cast<double>(o.grid);
  v[4] = static_cast<double>(o.scans);
  UNPROTECT(1);
  return out;
}

// NULL, or the words with which the library refuses the quantity
// (0-based), the range c(from, to) or the options.
SEXP kzrv_r_branch_problem(SEXP quantity, SEXP range, SEXP options) {
  kzrv::r::need_doubles(range, 2, true);
  const kzrv_branch_options o = options_of(options);
  const char* problem =
      kzrv_branch_options_problem(&o, Rf_asInteger(quantity), REAL(range)[0], REAL(range)[1]);
  return problem == nullptr ? R_NilValue : Rf_mkString(problem);
}

// list(code, counts, points, folds, branches), the tables lists of
// columns named as the schema names them (theta the moving quantity), for
// the set pset (14 doubles, the standard order), quantity q (0-based),
// range c(from, to), options c(tol, max_step, max_points, grid, scans) and
// the first call's room c(points, folds, branches).  The tables are empty
// for a code other than 0 and KZRV_BRANCHES_NO_START.
SEXP kzrv_r_branches(SEXP pset, SEXP quantity, SEXP range, SEXP options, SEXP room) {
  kzrv::r::need_doubles(pset, KZRV_NQUANTITIES, true);
  kzrv::r::need_doubles(range, 2, true);
  kzrv::r::need_doubles(room, 3, true);
  const kzrv_branch_options o = options_of(options);
  const std::int32_t q = Rf_asInteger(quantity);
  const double from = REAL(range)[0], to = REAL(range)[1];

  SEXP buffers = PROTECT(Rf_allocVector(VECSXP, 6));
  std::int64_t capacity[3], counts[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) capacity[k] = std::max<std::int64_t>(0, kzrv::r::whole(REAL(room)[k]));
  std::int32_t code = 0;
  for (int call = 0; call < 2; ++call) {
    for (int k = 0; k < 3; ++k) {
      SET_VECTOR_ELT(buffers, 2 * k, kzrv::r::doubles(value_fields[k] * capacity[k]));
      SET_VECTOR_ELT(buffers, 2 * k + 1, Rf_allocVector(INTSXP, info_fields[k] * capacity[k]));
    }
    const auto v = [&](int k) { return REAL(VECTOR_ELT(buffers, 2 * k)); };
    const auto i = [&](int k) { return INTEGER(VECTOR_ELT(buffers, 2 * k + 1)); };
    code = kzrv_branches(REAL(pset), nullptr, q, from, to, &o, capacity[0], v(0), i(0), capacity[1], v(1), i(1),
                         capacity[2], v(2), i(2), counts);
    if (code != 0 && code != KZRV_BRANCHES_NO_START) break;
    bool fits = true;
    for (int k = 0; k < 3; ++k) {
      if (counts[k] > capacity[k]) fits = false;
      capacity[k] = counts[k];
    }
    if (fits) break;
  }
  const bool written = code == 0 || code == KZRV_BRANCHES_NO_START;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 5));
  SET_VECTOR_ELT(out, 0, Rf_ScalarInteger(code));
  SEXP c = kzrv::r::doubles(3);
  SET_VECTOR_ELT(out, 1, c);
  for (int k = 0; k < 3; ++k) {
    REAL(c)[k] = static_cast<double>(counts[k]);
    const R_xlen_t n = written && counts[k] <= capacity[k] ? static_cast<R_xlen_t>(counts[k]) : 0;
    SET_VECTOR_ELT(out, 2 + k, kzrv::r::item_table(tables[k], n, VECTOR_ELT(buffers, 2 * k), value_fields[k],
                                                   VECTOR_ELT(buffers, 2 * k + 1), info_fields[k]));
  }
  UNPROTECT(2);
  return out;
}
