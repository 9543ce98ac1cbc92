// The certified scan (libkzrv_certified, include/kzrv_certified.h), compiled
// into the package where configure found Arb (KZRV_R_CERTIFIED): its items
// as the columns of KZRV_TABLE_CERTIFIED, a block of sets to a call, with a
// look for an interrupt between blocks.  Without Arb the entry points say
// so.
#include <climits>

#include "glue.h"
#include "table_rows.h"
#include "kzrv_certified.h"

#ifdef KZRV_R_CERTIFIED

namespace {

constexpr R_xlen_t bounds_size = KZRV_CERTIFIED_BOUNDS_WIDTH;

// The options from the R code's c(max_intervals, max_seconds, threads),
// whole numbers beyond the C types clamped to their ends (where the
// library's checks see them as what they are).
kzrv_certified_options options_of(SEXP values) {
  kzrv::r::need_doubles(values, 3, true);
  const double* v = REAL(values);
  kzrv_certified_options o;
  kzrv_certified_default_options(&o);
  o.max_intervals = v[0] >= 0x1p62 ? INT64_C(1) << 62 : v[0] < -0x1p62 ? -1
                                                                      : static_cast<std::int64_t>(v[0]);
  o.max_seconds = v[1];
  o.threads = v[2] > INT_MAX ? INT_MAX : v[2] < INT_MIN ? INT_MIN : static_cast<std::int32_t>(v[2]);
  return o;
}

}  // namespace

SEXP kzrv_r_certified_built(void) { return Rf_ScalarLogical(TRUE); }

// NULL, or the words with which the library refuses the options.
SEXP kzrv_r_certified_problem(SEXP options) {
  const kzrv_certified_options o = options_of(options);
  const char* problem = kzrv_certified_options_problem(&o);
  return problem == nullptr ? R_NilValue : Rf_mkString(problem);
}

// One row an item of each set (table_rows.h); a set without items, or an
// invalid one, one row with items 0, item 0, NaN bounds, no kind, signs not
// known and its code.
SEXP kzrv_r_certified(SEXP source, SEXP options) {
  const kzrv::r::SetSource sets = kzrv::r::set_source(source);
  const kzrv_certified_options o = options_of(options);
  if (kzrv_certified_options_problem(&o) != nullptr)
    Rf_error("kzrv: internal call with options the library refuses");
  // A set may take up to max_seconds: a few sets a thread between looks
  // for an interrupt.
  const R_xlen_t block = 4 * static_cast<R_xlen_t>(kzrv_thread_count(o.threads));
  return kzrv::r::table_rows(sets, block, KZRV_TABLE_CERTIFIED, bounds_size, false,
                             [&](R_xlen_t b, const double* psets, R_xlen_t first, kzrv_rows* r) {
                               return kzrv_certified_rows(b, psets, nullptr, &o, first, r);
                             });
}

#else

namespace {

[[noreturn]] void not_built() {
  Rf_error("the certified scan needs Arb, which this installation of kzrv was built without");
}

}  // namespace

SEXP kzrv_r_certified_built(void) { return Rf_ScalarLogical(FALSE); }

SEXP kzrv_r_certified_problem(SEXP) { not_built(); }

SEXP kzrv_r_certified(SEXP, SEXP) { not_built(); }

#endif
