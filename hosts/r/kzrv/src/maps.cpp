// The map of one set in a plane of two quantities through libkzrv's
// kzrv_map: its outputs into R vectors (called again with the room its
// counts ask for when the first call's was too small), then each map
// table of the schema (KZRV_TABLE_MAP_*) as a list of columns, read where
// its fields say.
#include <cstdint>

#include "glue.h"

namespace {

constexpr std::int32_t tables[4] = {KZRV_TABLE_MAP_POINTS, KZRV_TABLE_MAP_CUSPS, KZRV_TABLE_MAP_CURVES,
                                    KZRV_TABLE_MAP_REGIONS};
constexpr int value_width[4] = {kzrv_map_point_width, 3, 2, 2};
constexpr int info_width[4] = {1, 1, kzrv_map_curve_width, 1};

kzrv_map_options options_of(SEXP options) {
  kzrv::r::need_doubles(options, 6, true);
  const double* v = REAL(options);
  kzrv_map_options o;
  kzrv_default_map_options(&o);
  o.tol = v[0];
  o.max_step = v[1];
  o.max_points = kzrv::r::whole(v[2]);
  o.lines = kzrv::r::whole(v[3]);
  o.cells = kzrv::r::whole(v[4]);
  o.grid = kzrv::r::whole(v[5]);
  return o;
}

}  // namespace

// c(tol, max_step, max_points, lines, cells, grid): the library's defaults.
SEXP kzrv_r_map_defaults(void) {
  kzrv_map_options o;
  kzrv_default_map_options(&o);
  SEXP out = PROTECT(kzrv::r::doubles(6));
  double* v = REAL(out);
  v[0] = o.tol;
  v[1] = o.max_step;
  v[2] = static_cast<double>(o.max_points);
  v[3] = static_cast<double>(o.lines);
  v[4] = static_cast<double>(o.cells);
  v[5] = static_cast<double>(o.grid);
  UNPROTECT(1);
  return out;
}

// NULL, or the words with which the library refuses the quantities
// c(q1, q2) (0-based, doubles), the ranges c(from1, to1, from2, to2) or
// the options.
SEXP kzrv_r_map_problem(SEXP quantities, SEXP ranges, SEXP options) {
  kzrv::r::need_doubles(quantities, 2, true);
  kzrv::r::need_doubles(ranges, 4, true);
  const kzrv_map_options o = options_of(options);
  const double* q = REAL(quantities);
  const double* r = REAL(ranges);
  const char* problem = kzrv_map_options_problem(&o, static_cast<std::int32_t>(q[0]), r[0], r[1],
                                                 static_cast<std::int32_t>(q[1]), r[2], r[3]);
  return problem == nullptr ? R_NilValue : Rf_mkString(problem);
}

// list(code, counts, base, points, cusps, curves, regions) for the set pset
// (14 doubles, the standard order), the quantities c(q1, q2) (0-based),
// the ranges c(from1, to1, from2, to2) and the options c(tol, max_step,
// max_points, lines, cells, grid); the tables (lists of columns) are
// empty for a code other than 0 and KZRV_MAP_NO_BASE.
SEXP kzrv_r_map(SEXP pset, SEXP quantities, SEXP ranges, SEXP options) {
  kzrv::r::need_doubles(pset, KZRV_NQUANTITIES, true);
  kzrv::r::need_doubles(quantities, 2, true);
  kzrv::r::need_doubles(ranges, 4, true);
  const kzrv_map_options o = options_of(options);
  const double* q = REAL(quantities);
  const double* r = REAL(ranges);
  const std::int64_t cells = o.cells >= 1 && o.cells <= 4000 ? o.cells * o.cells : 0;
  std::int64_t room[4] = {4096, 16, 16, cells}, counts[4] = {0, 0, 0, 0};
  double base[3] = {0.0, 0.0, -1.0};
  SEXP buffers = PROTECT(Rf_allocVector(VECSXP, 8));
  std::int32_t code = 0;
  for (int call = 0; call < 2; ++call) {
    for (int t = 0; t < 4; ++t) {
      SET_VECTOR_ELT(buffers, 2 * t, kzrv::r::doubles(value_width[t] * room[t]));
      SET_VECTOR_ELT(buffers, 2 * t + 1, Rf_allocVector(INTSXP, info_width[t] * room[t]));
    }
    const auto v = [&](int t) { return REAL(VECTOR_ELT(buffers, 2 * t)); };
    const auto i = [&](int t) { return INTEGER(VECTOR_ELT(buffers, 2 * t + 1)); };
    code = kzrv_map(REAL(pset), nullptr, static_cast<std::int32_t>(q[0]), r[0], r[1],
                    static_cast<std::int32_t>(q[1]), r[2], r[3], &o, room[0], v(0), i(0), room[1], v(1), i(1),
                    room[2], v(2), i(2), room[3], v(3), i(3), counts, base);
    if (code != 0 && code != KZRV_MAP_NO_BASE) break;
    bool fits = true;
    for (int t = 0; t < 4; ++t) {
      if (counts[t] > room[t]) fits = false;
      room[t] = counts[t] > room[t] ? counts[t] : room[t];
    }
    if (fits) break;
  }
  const bool written = code == 0 || code == KZRV_MAP_NO_BASE;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 7));
  SET_VECTOR_ELT(out, 0, Rf_ScalarInteger(code));
  SEXP c = kzrv::r::doubles(4);
  SET_VECTOR_ELT(out, 1, c);
  for (int t = 0; t < 4; ++t) REAL(c)[t] = static_cast<double>(counts[t]);
  SEXP b = kzrv::r::doubles(3);
  SET_VECTOR_ELT(out, 2, b);
  for (int k = 0; k < 3; ++k) REAL(b)[k] = base[k];
  for (int t = 0; t < 4; ++t) {
    const R_xlen_t n = written && counts[t] <= room[t] ? static_cast<R_xlen_t>(counts[t]) : 0;
    SET_VECTOR_ELT(out, 3 + t, kzrv::r::item_table(tables[t], n, VECTOR_ELT(buffers, 2 * t), value_width[t],
                                                   VECTOR_ELT(buffers, 2 * t + 1), info_width[t]));
  }
  UNPROTECT(2);
  return out;
}
