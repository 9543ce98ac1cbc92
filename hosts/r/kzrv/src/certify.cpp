// The certified scan (libkzrv_certified, include/kzrv_certified.h), compiled
// into the package where configure found Arb (KZRV_R_CERTIFIED): its items
// as the columns of KZRV_TABLE_CERTIFIED, a block of sets to a call, with a
// look for an interrupt between blocks.  Without Arb the entry points say
// so.
#include <climits>

#include "glue.h"
#include "kzrv_certified.h"

#ifdef KZRV_R_CERTIFIED

namespace {

constexpr R_xlen_t pset_size = KZRV_NQUANTITIES;
constexpr R_xlen_t bounds_size = KZRV_CERTIFIED_BOUNDS_WIDTH;
constexpr R_xlen_t info_size = KZRV_CERTIFIED_INFO_WIDTH;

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

// The library takes the options when a scan of no sets returns 0.
bool accepted(const kzrv_certified_options& o) {
  return kzrv_equilibria_certified(0, nullptr, nullptr, &o, 0, nullptr, nullptr, nullptr) == 0;
}

}  // namespace

SEXP kzrv_r_certified_built(void) { return Rf_ScalarLogical(TRUE); }

SEXP kzrv_r_certified_accepts(SEXP options) { return Rf_ScalarLogical(accepted(options_of(options))); }

// One row an item of each set; a set without items, or an invalid one
// (count = its negative code), one row with items 0, item 0, NaN bounds,
// no kind or signs, and its code.  Each set of a block has room for
// per_set items; a set with more is scanned again on its own, with room for
// what it had (a scan bounded in time may find more the second time: then
// again, with more room).
SEXP kzrv_r_certified(SEXP source, SEXP options) {
  const kzrv::r::SetSource sets = kzrv::r::set_source(source);
  const kzrv_certified_options o = options_of(options);
  if (!accepted(o)) Rf_error("kzrv: internal call with options the library refuses");
  const R_xlen_t n = sets.n;
  constexpr R_xlen_t per_set = 8;
  // A set may take up to max_seconds: a few sets a thread between looks
  // for an interrupt.
  const R_xlen_t block = 4 * static_cast<R_xlen_t>(kzrv_thread_count(o.threads));

  SEXP counts = PROTECT(Rf_allocVector(REALSXP, block));  // int64_t storage
  SEXP bounds = PROTECT(kzrv::r::doubles(bounds_size * per_set * block));
  SEXP info = PROTECT(Rf_allocVector(INTSXP, info_size * per_set * block));
  SEXP buffer = PROTECT(kzrv::r::doubles(pset_size * block));
  SEXP one_count = PROTECT(Rf_allocVector(REALSXP, 1));
  PROTECT_INDEX one_at[2];
  SEXP one_bounds, one_info;
  PROTECT_WITH_INDEX(one_bounds = kzrv::r::doubles(0), &one_at[0]);
  PROTECT_WITH_INDEX(one_info = Rf_allocVector(INTSXP, 0), &one_at[1]);

  PROTECT_INDEX at[5];
  SEXP t_bounds, t_info, t_set, t_count, t_item;
  const R_xlen_t start = n < 1 ? 1 : n;
  PROTECT_WITH_INDEX(t_bounds = kzrv::r::doubles(bounds_size * start), &at[0]);
  PROTECT_WITH_INDEX(t_info = Rf_allocVector(INTSXP, info_size * start), &at[1]);
  PROTECT_WITH_INDEX(t_set = kzrv::r::doubles(start), &at[2]);
  PROTECT_WITH_INDEX(t_count = kzrv::r::doubles(start), &at[3]);
  PROTECT_WITH_INDEX(t_item = kzrv::r::doubles(start), &at[4]);
  R_xlen_t rows = 0;

  for (R_xlen_t first = 0; first < n; first += block) {
    const R_xlen_t b = n - first < block ? n - first : block;
    std::int64_t* c = reinterpret_cast<std::int64_t*>(REAL(counts));
    const double* psets = kzrv::r::set_block(sets, first, b, REAL(buffer));
    kzrv_equilibria_certified(b, psets, nullptr, &o, per_set, REAL(bounds), INTEGER(info), c);
    for (R_xlen_t j = 0; j < b; ++j) {
      std::int64_t count = c[j];
      const double* x = REAL(bounds) + bounds_size * per_set * j;
      const std::int32_t* f = INTEGER(info) + info_size * per_set * j;
      for (std::int64_t had = per_set; count > had;) {
        had = count;
        one_bounds = kzrv::r::room(one_bounds, 0, bounds_size * had, one_at[0]);
        one_info = kzrv::r::room(one_info, 0, info_size * had, one_at[1]);
        std::int64_t* again = reinterpret_cast<std::int64_t*>(REAL(one_count));
        kzrv_equilibria_certified(1, psets + pset_size * j, nullptr, &o, had, REAL(one_bounds),
                                  INTEGER(one_info), again);
        count = *again;
        x = REAL(one_bounds);
        f = INTEGER(one_info);
      }
      const R_xlen_t used = count > 0 ? count : 1;
      t_bounds = kzrv::r::room(t_bounds, bounds_size * rows, bounds_size * (rows + used), at[0]);
      t_info = kzrv::r::room(t_info, info_size * rows, info_size * (rows + used), at[1]);
      t_set = kzrv::r::room(t_set, rows, rows + used, at[2]);
      t_count = kzrv::r::room(t_count, rows, rows + used, at[3]);
      t_item = kzrv::r::room(t_item, rows, rows + used, at[4]);
      for (R_xlen_t k = 0; k < used; ++k, ++rows) {
        double* to_x = REAL(t_bounds) + bounds_size * rows;
        int* to_f = INTEGER(t_info) + info_size * rows;
        // A set without items: the library's slot 0 for it, without a kind.
        for (R_xlen_t i = 0; i < bounds_size; ++i) to_x[i] = x[bounds_size * k + i];
        for (R_xlen_t i = 0; i < info_size; ++i) to_f[i] = f[info_size * k + i];
        if (count <= 0) to_f[0] = NA_INTEGER;
        REAL(t_set)[rows] = static_cast<double>(first + j + 1);
        REAL(t_count)[rows] = count > 0 ? static_cast<double>(count) : 0.0;
        REAL(t_item)[rows] = count > 0 ? static_cast<double>(k + 1) : 0.0;
      }
    }
    R_CheckUserInterrupt();
  }
  kzrv::r::TableRows table{rows, REAL(t_bounds), INTEGER(t_info), nullptr,
                           REAL(t_set), REAL(t_count), REAL(t_item)};
  table.values_stride = bounds_size;
  SEXP out = PROTECT(kzrv::r::table_allocate(KZRV_TABLE_CERTIFIED, false, rows, n > INT_MAX));
  kzrv::r::table_fill(out, KZRV_TABLE_CERTIFIED, false, table, 0, PROTECT(kzrv::r::word_cache()));
  UNPROTECT(14);
  return out;
}

#else

namespace {

[[noreturn]] void not_built() {
  Rf_error("the certified scan needs Arb, which this installation of kzrv was built without");
}

}  // namespace

SEXP kzrv_r_certified_built(void) { return Rf_ScalarLogical(FALSE); }

SEXP kzrv_r_certified_accepts(SEXP) { not_built(); }

SEXP kzrv_r_certified(SEXP, SEXP) { not_built(); }

#endif
