/*
 * kzrv_certified.h - the certified scan of libkzrv_certified.
 *
 * For each parameter set, every root of the residual r(x) = x - P(f | A
 * acts) on [0, 1] of the model in exact real arithmetic lies in one of the
 * items returned, computed with rigorous enclosures of Phi and of the
 * bivariate normal probabilities: first in float64 interval arithmetic
 * (outward rounding), and in ball arithmetic (Arb) where that does not
 * decide; the items do not depend on which did:
 *
 *   KZRV_CERTIFIED_SIMPLE      exactly one root in [x_lower, x_upper], r' != 0
 *                              there, r of opposite signs at the two ends;
 *                              width <= 1e-12 (and <= 2^-32 of the root) or
 *                              adjacent doubles;
 *   KZRV_CERTIFIED_AT_ZERO     [0, 0]: r(0) = 0 by the model's rule at belief 0;
 *   KZRV_CERTIFIED_JUMP        exactly one discontinuity of r and no root,
 *                              width <= 4e-12 (party A's v and w without
 *                              variance, where r = x - prior while A acts
 *                              in case f and r = x elsewhere);
 *   KZRV_CERTIFIED_UNRESOLVED  an interval the method could not decide within
 *                              its work budget: it may hold roots (a multiple
 *                              root, a cluster) or a jump;
 *   KZRV_CERTIFIED_TIMED_OUT   an interval left when the opt-in time limit
 *                              ran out: it may hold roots or a jump.
 *
 * Outside the items r has no root.  Signs of r at the ends of a simple item
 * follow from r' (r strictly monotone there, the root strictly inside); at
 * the ends of other items they are evaluated (2 where not decided).  An item with x_lower = 0 (and not
 * at_zero) is the interval (0, x_upper]: a root below the doubles comes
 * back as (0, 2^-1074].  Items are in increasing order and do not overlap.
 *
 * The library depends on Arb and FLINT; libkzrv and lib_kZRV do not.
 */
#ifndef KZRV_CERTIFIED_H
#define KZRV_CERTIFIED_H

#include <stdint.h>

#include "kzrv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum kzrv_certified_kind {
  KZRV_CERTIFIED_SIMPLE = 0,
  KZRV_CERTIFIED_AT_ZERO = 1,
  KZRV_CERTIFIED_JUMP = 2,
  KZRV_CERTIFIED_UNRESOLVED = 3,
  KZRV_CERTIFIED_TIMED_OUT = 4
};

/* The row of a set without items: no kind, and signs not known. */
enum { KZRV_CERTIFIED_NO_KIND = -1, KZRV_CERTIFIED_SIGN_NOT_KNOWN = 2 };

/* Options; size = sizeof(kzrv_certified_options) as the caller was
 * compiled with, fields past it keep their defaults.  The budget is work
 * by default: the same sets give the same items on any machine under any
 * load.  A wall-time limit is opt-in; it is honoured to within 10% (a few
 * milliseconds for limits below some 50 ms), and what is left when it runs
 * out comes back as timed_out items. */
typedef struct kzrv_certified_options {
  int64_t size;          /* sizeof(kzrv_certified_options) */
  int64_t max_intervals; /* enclosures per set, Newton steps and precision raises included
                            (default 4000); past it, what is left is unresolved */
  double max_seconds;    /* wall time per set, 0 for none (default 0: none) */
  int32_t threads;       /* threads (default 0: one per usable core, as kzrv_thread_count counts them);
                            never more than those cores or the sets */
  int64_t max_evaluations; /* evaluations of the bivariate probabilities' integrands per set,
                              each counted by its precision in 64-bit words (default 4e6,
                              some 2 s of one core);
                              past it, what is left is unresolved */
} kzrv_certified_options;

/* Fills *o with the defaults, size included (nothing for NULL). */
void kzrv_certified_default_options(kzrv_certified_options *o);

/* NULL when kzrv_certified_rows would accept *o (NULL: the
 * defaults); otherwise the words of the first problem found, which every
 * surface prints: "options: unknown size", "max_intervals must be >= 1",
 * "max_seconds must be a finite number >= 0 (0: no time limit)",
 * "threads must be >= 0", "max_evaluations must be >= 1".
 * A static string. */
const char *kzrv_certified_options_problem(const kzrv_certified_options *o);

/* "simple", "at_zero", "jump", "unresolved", "timed_out"; "unknown" otherwise.  A static string. */
const char *kzrv_certified_kind_name(int32_t kind);

/* The widths of an item's rows in bounds and info. */
enum kzrv_certified_width { KZRV_CERTIFIED_BOUNDS_WIDTH = 2, KZRV_CERTIFIED_INFO_WIDTH = 4 };

/* The rows of KZRV_TABLE_CERTIFIED of the n sets of psets (14 x n;
 * layout as in kzrv.h, NULL = the standard one) from set `first` on, into
 * *rows: the protocol of kzrv_equilibria_rows (kzrv.h), one row an item.
 *   values (2 a row): x_lower, x_upper;
 *   info   (4 a row): kind, sign of r at x_lower, sign at x_upper (-1, 0,
 *          1; 2 not known; at x_lower = 0 the limit from above), the
 *          validation code of the set (1, or -1 .. -9);
 *   sensitivities must be NULL.
 * The row of a set without items (none found, or invalid) has NaN bounds,
 * kind KZRV_CERTIFIED_NO_KIND, both signs KZRV_CERTIFIED_SIGN_NOT_KNOWN
 * and its code.  NULL options means the defaults; sets are scanned on
 * options->threads threads, a round at a time.  Returns as
 * kzrv_equilibria_rows does, KZRV_ERROR_ARGUMENT also for unusable options
 * (kzrv_certified_options_problem) or a non-NULL sensitivities. */
int32_t kzrv_certified_rows(int64_t n, const double *psets, const int32_t *layout,
                            const kzrv_certified_options *options, int64_t first,
                            kzrv_rows *rows);

#ifdef __cplusplus
}
#endif

#endif /* KZRV_CERTIFIED_H */
