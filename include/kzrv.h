/*
 * kzrv.h - the reentrant C interface of libkzrv.
 *
 * libkzrv computes what lib_kZRV computes, from the same code, without any
 * module state: the parameter layout is an argument, the trivariate
 * hand-over values stay in the call (or in a caller's struct), and
 * callbacks receive a context pointer.  Every function may run on any
 * number of threads at once; the batch solver uses several threads itself.
 * Results are bit for bit those of the matching lib_kZRV routine.
 *
 * Conventions.  Scalars are passed by value, inputs through const
 * pointers; counts and leading dimensions are int64_t (kzrv_validate_sets
 * alone takes everything by address, its count an int32_t, for hosts that
 * pass nothing else).  Arrays are
 * 0-based in C, two-dimensional ones stored by columns.  A parameter set is
 * 14 doubles; a layout is 14 int32_t giving, for each quantity in the
 * order of enum kzrv_quantity, its one-based position in the set.  A NULL
 * layout means the standard one, 1 to 14.  A position outside 1 to 14 is
 * never used to read memory: the quantity reads as NaN, and validation
 * gives KZRV_BAD_LAYOUT.
 *
 * Nothing prints, allocates memory that outlives a call, or stops the
 * host: bad numbers flow through the arithmetic or come back as codes.
 */
#ifndef KZRV_H
#define KZRV_H

#include <stdint.h>

/* KZRV_VERSION_MAJOR, _MINOR, _PATCH, KZRV_VERSION and KZRV_VERSION_STRING. */
#include "kzrv_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The quantities of a parameter set; layout[KZRV_MWB] is the position of mwb. */
enum kzrv_quantity {
  KZRV_MSA,  /* threshold s_A of party A */
  KZRV_MVA,  /* mean of v_A */
  KZRV_MAA,  /* mean of a_A */
  KZRV_MWA,  /* mean of w_A */
  KZRV_SVVA, /* variance of v_A */
  KZRV_SVAA, /* covariance of v_A and a_A */
  KZRV_SVWA, /* covariance of v_A and w_A */
  KZRV_SAWA, /* covariance of a_A and w_A */
  KZRV_SWWA, /* variance of w_A */
  KZRV_MCB,  /* threshold c_B of party B */
  KZRV_MVB,  /* mean of v_B */
  KZRV_MWB,  /* mean of w_B */
  KZRV_SVVB, /* variance of v_B */
  KZRV_SVWB, /* covariance of v_B and w_B */
  KZRV_NQUANTITIES
};

/* Validation codes (kzrv_validate, the batch's per-row code). */
enum kzrv_code {
  KZRV_VALID = 1,
  KZRV_BAD_VARIANCE = -1,   /* a variance below 0 */
  KZRV_BAD_VA = -2,         /* var v_A = 0 but a covariance of v_A is not */
  KZRV_BAD_CORR_VA_AA = -3, /* |corr(v_A, a_A)| > 1 */
  KZRV_BAD_CORR_VA_WA = -4, /* |corr(v_A, w_A)| > 1 */
  KZRV_BAD_CORR_AA_WA = -5, /* |corr(a_A, w_A)| > 1 */
  KZRV_BAD_CORR_VB_WB = -6, /* |corr(v_B, w_B)| > 1 */
  KZRV_BAD_NOT_PSD = -7,    /* party A's covariance matrix not positive semidefinite */
  KZRV_BAD_LAYOUT = -8,     /* the layout is not 1..14 in some order (a position outside
                               1..14, or one position given to two quantities) */
  KZRV_BAD_NONFINITE = -9,  /* a value the layout reads is NaN or infinite (after -8, before the rest) */
  KZRV_ERROR_ARGUMENT = -100, /* a function's arguments are unusable (see each) */
  KZRV_ERROR_MEMORY = -101    /* a call could not have the working memory it needs */
};

/* What the solve (or the scan) of one set found: kzrv_solve's status.
 * The rule: x* is a root when
 *   |r(x*)| <= min(1000 tol, 1e-6) + 4 tol |dr/dx(x*)| + min(1e-6 / min(1, pa(x*)), 1e-4)
 * (tol taken as 0 when negative).  The root finder leaves x* within 2 tol
 * of a sign change, where a continuous r is within 2 tol |dr/dx| of 0, at
 * every accepted tolerance; the last term is the residual's own error: the
 * five-point bivariate method's ~1e-7 in the joint probabilities, divided
 * by pa in the posterior, capped at 1e-4.  Where the method's error on r
 * exceeds that cap (KZRV_METHOD_LEGACY: 1.5e-7 / pa above 1e-4, pa below
 * 1.5e-3) a point within the bound is unverified, not a root.  At the lower
 * end of the search x* is a root only where r is 0 there, or negative
 * within 4 tol |dr/dx| and the method's error: a bracket closed on the
 * step of pr at belief 0 is a jump.  Above the bound, x* is a jump when the
 * ends bracket a sign change (the bracket closed on a discontinuity of r:
 * a party without variance makes pr or pa a step) and an end when they do
 * not; a NaN r(x*) is never a root.  The upper end, where r is 0 to within
 * the bound (a posterior that rounds to just above 1, say), is a root, and
 * the scan lists it too.  Every row carries dr/dx at x* (dr_dx): x* is
 * uncertain by about 1e-16 / |dr/dx| from rounding alone. */
enum kzrv_status {
  KZRV_STATUS_INVALID = 0,  /* "invalid": the set failed validation; its code says why */
  KZRV_STATUS_ROOT = 1,     /* "root": r(x*) = 0 to within the bound: x* is an equilibrium */
  KZRV_STATUS_END = 2,      /* "end": no sign change on the interval; x* is the end with the smaller |r| */
  KZRV_STATUS_JUMP = 3,     /* "jump": the bracket closed on a discontinuity of r, not on a root */
  KZRV_STATUS_FLAT = 4,     /* "flat": KZRV_METHOD_REFINED only: a root where dr/dx is 0 or NaN,
                               so x* has no derivative in the set (sensitivities NaN) */
  KZRV_STATUS_UNDEFINED = 5, /* "undefined": r is NaN on the whole interval (party A never acts:
                               pa is 0 or underflows at every belief); x*, pr, pa, r are NaN */
  KZRV_STATUS_UNVERIFIED = 6, /* "unverified": a root of this method's residual that its error
                               bound cannot establish for the model (see the rule above) */
  KZRV_STATUS_UNESTABLISHED = 7, /* "unestablished": select lowest or highest: x* is a root, but
                               that none lies below (above) it was not established (the float
                               filter could not decide within its budget, or r was not a
                               number there) */
  KZRV_STATUS_FOLD = 8,     /* "fold": select follow: the start's branch ends at a fold before
                               the set (where: fold_t, fold_x of kzrv_solve_from); x*, pr, pa, r NaN */
  KZRV_STATUS_LOST = 9      /* "lost": select follow: the branch could not be followed to the
                               set (no equilibrium of the start set near its x*, x* left
                               [0, 1], or r jumps on the way); x*, pr, pa, r NaN */
};

/* How the equilibrium is computed. */
enum kzrv_method {
  KZRV_METHOD_LEGACY = 0, /* lib_kZRV's solve, bit for bit (with select bracket): five-point
                             bivariate method, zeroin */
  KZRV_METHOD_REFINED = 1 /* the refined bivariate method (~1e-15) in the joint probabilities,
                             and a Newton iteration on the analytic dr/dx, safeguarded by the
                             bracket; tol down to about 1e-14 is met (x* to about 1e-15 where
                             pa(x*) >= 1e-3, and deep in the tails: within 1e-15 of the exact
                             root down to pa(x*) = 1e-227 on the reference sets, pr, pa and
                             their complements to 1e-13 relative).  Sensitivities only with
                             this method.  The
                             default. */
};

/* Which equilibrium a solve returns when the set has several (kzrv_options
 * select).  n is the options' grid, and an evaluation of r costs about a
 * fifth of a bracket solve:
 *   lowest:  the smallest root on the search interval [lo, 1], the first root
 *            kzrv_equilibria_rows lists (roots closer together than a grid
 *            step are not resolved); it moves continuously with the set
 *            except where the lowest branch ends at a fold.  First the
 *            bracket solve: where its x* is a root inside (lo, 1) and the
 *            float interval filter (the one of the certified scan's front)
 *            proves that r has no root on [lo, x* - w] (w about 6e-8 plus
 *            4 tol and the method's error over |dr/dx|: where the method's
 *            root stands for the model's), x* is the answer.  Otherwise the
 *            grid i / n is walked up from lo to the first interval where r
 *            changes sign (or a grid point where r is 0), which the method's
 *            root finder refines, and the stretch below it is proven free of
 *            roots by the same filter (at most 4000 enclosures); where it
 *            cannot decide, or finds a root the grid missed, or r is not a
 *            number at a grid point below x*, the status is unestablished.
 *            Cost: the bracket solve and the proof, some 9 enclosures of r
 *            on average (about 5.9 us at a point, 4.3 us over an interval):
 *            about 47 us a set, 18 times the legacy bracket solve and 30
 *            times the refined one (measured on 10^4 seeded sets, 99.9% of
 *            them decided by the bracket solve's proof, none unestablished).
 *            The default.
 *   highest: the largest, the same from above (no root on [x* + w, 1], else
 *            the grid walked down from 1): the scan's last root, at about
 *            the same cost (46 us a set).
 *   follow:  the equilibrium on the branch of a start set's equilibrium (the
 *            previous iterate of an optimiser, say), by continuation along the
 *            straight segment from the start set to the set
 *            (kzrv_solve_from); status fold, with where, when the branch ends
 *            at a fold on the way, and lost when it cannot be followed.  Cost:
 *            about 1 to 1.5 bracket solves for a short step (2.0 us a set
 *            against 1.5 us for an optimiser's step of 1e-3).
 *   bracket: the root the bracketing search on [lo, 1] closes on (zeroin or
 *            the bracketed Newton iteration): some root, not one that stays on
 *            a branch as the set moves.  Cost: one bracket solve (1.5 us a set
 *            refined, 2.6 us legacy). */
enum kzrv_selection {
  KZRV_SELECT_LOWEST = 0,
  KZRV_SELECT_HIGHEST = 1,
  KZRV_SELECT_FOLLOW = 2,
  KZRV_SELECT_BRACKET = 3
};

/* Options of a solve or a scan.  `size` is sizeof(kzrv_options) as the
 * caller was compiled with: fields beyond it keep their defaults, so a
 * caller built against an older header keeps working; a size the library
 * does not know (larger than its own structure, or smaller than the size
 * field) is an argument error.  kzrv_default_options fills every field;
 * kzrv_options_problem says what is wrong with options a call would
 * refuse, in the words every surface prints. */
typedef struct kzrv_options {
  int64_t size;    /* sizeof(kzrv_options) */
  double tol;      /* root finder tolerance, absolute and relative: a finite number >= 0
                      (default 1e-10) */
  int32_t threads; /* threads, >= 0 (default 0: one per usable core); never more than the
                      cores this process may run on (its affinity mask) or the chunks of work */
  int32_t method;  /* enum kzrv_method (default KZRV_METHOD_REFINED) */
  int64_t grid;    /* intervals of a scan, and of the walk of select lowest and highest,
                      >= 1 (default 1000) */
  int32_t select;  /* enum kzrv_selection (default KZRV_SELECT_LOWEST); the scans list
                      every root and do not use it */
} kzrv_options;

/* A real function with the caller's context, for the integrator and the root finder. */
typedef double (*kzrv_function)(double x, void *context);

/* The conditional bivariate problem that the trivariate integrand works on. */
typedef struct kzrv_handover {
  double b2p, b3p, rho, rho21, rho31;
} kzrv_handover;

/* ---- Version ------------------------------------------------------------ */

/* The library's version as KZRV_VERSION encodes it (major * 10000 + minor * 100 + patch). */
int32_t kzrv_version(void);

/* The library's version as "major.minor.patch"; a static string. */
const char *kzrv_version_string(void);

/* ---- Names -------------------------------------------------------------- */

/* "msa", "mva", ..., "svwb" for q = 0..13 (enum kzrv_quantity); NULL otherwise. */
const char *kzrv_quantity_name(int32_t q);

/* The meaning of a validation code: "admissible", "a variance is negative",
 * ..., "a value is not a finite number"; "unknown code" for other values.
 * A static string. */
const char *kzrv_code_meaning(int32_t code);

/* "invalid", "root", "end", "jump", "flat" or "undefined" (enum
 * kzrv_status); "unknown" otherwise. */
const char *kzrv_status_name(int32_t status);

/* What a status says ("no sign change on the interval ..."); "unknown"
 * for other values.  A static string. */
const char *kzrv_status_description(int32_t status);

/* What quantity q is ("threshold s_A of party A", ...); NULL for q
 * outside 0..13. */
const char *kzrv_quantity_description(int32_t q);

/* "simple", "at_zero", "jump", "unresolved" or "timed_out": the kind of an item of a
 * certified scan (include/kzrv_certified.h); "unknown" otherwise. */
const char *kzrv_item_kind_name(int32_t kind);

/* "legacy" or "refined" (enum kzrv_method); NULL otherwise. */
const char *kzrv_method_name(int32_t method);

/* "lowest", "highest", "follow" or "bracket" (enum kzrv_selection); NULL otherwise. */
const char *kzrv_selection_name(int32_t select);

/* ---- The result schema ---------------------------------------------------
 *
 * Every surface (the command line, Python, R, Dask) prints the results of
 * a solve, a scan or a check as a table with the fields below, in this
 * order, after the columns of its own input that it carries (an index, an
 * `id`).  A field is read from the outputs of the call that made the
 * table: for row j (set j of kzrv_solve, row k of kzrv_equilibria_rows
 * and kzrv_certified_rows, set j = sets[k]),
 *   KZRV_SOURCE_ROW          the set's number, j + 1
 *   KZRV_SOURCE_VALUES       values[index] of the row (results of kzrv_solve,
 *                            values of the rows)
 *   KZRV_SOURCE_INFO         info[index] of the row (an integer, or 0 / 1 for a boolean)
 *   KZRV_SOURCE_STATUS       kzrv_status_name(info[index])
 *   KZRV_SOURCE_MEANING      kzrv_code_meaning(info[index])
 *   KZRV_SOURCE_SENSITIVITY  sensitivities[index] of the row (fields present only
 *                            when sensitivities are asked)
 *   KZRV_SOURCE_COUNT        the set's number of roots (counts[k] of the rows)
 *   KZRV_SOURCE_ROOT         the root's number in its set (items[k] of the rows: 0
 *                            for the row of a set without roots)
 *   KZRV_SOURCE_KIND         kzrv_item_kind_name(info[index])
 * KZRV_TABLE_SOLVE: row, x, pr, pa, prior, residual, dr_dx, log_pa, log1m_pa,
 *   log_pr, log1m_pr, status, code, meaning, sign_change, nan_at_0, then
 *   dx_d<q>, dpr_d<q>, dpa_d<q> for the 14 quantities (dx_dmsa, ...,
 *   dx_dsvwb, dpr_dmsa, ...) with sensitivities.
 * KZRV_TABLE_EQUILIBRIA: row, roots, root, x, pr, pa, prior, residual, dr_dx,
 *   log_pa, log1m_pa, log_pr, log1m_pr, status, code, meaning, nan_at_0,
 *   roots_missed, then the sensitivities.
 * log_pa, log1m_pa, log_pr and log1m_pr are log pa, log(1 - pa), log pr and
 *   log(1 - pr) at x*: with KZRV_METHOD_REFINED relative-accurate also where
 *   the probabilities underflow (finite down to 1e-1000 and far below), so
 *   that a likelihood stays finite; with KZRV_METHOD_LEGACY the logarithms
 *   of its doubles.
 * KZRV_TABLE_CHECK: row, code, meaning (info = the codes of kzrv_validate_sets).
 * KZRV_TABLE_CERTIFIED: row, items, item, x_lower, x_upper, kind, sign_lower,
 *   sign_upper, code, meaning: the rows of kzrv_certified_rows
 *   (include/kzrv_certified.h; bounds as values, kind by KZRV_SOURCE_KIND).
 *   A set without items, or an invalid one, is one row with items 0,
 *   item 0, NaN bounds, no kind, signs 2 (not known) and its code.
 * The tables of a map (kzrv_map), row i its item i, values and info its
 * columns there (point_values and point_curve, cusp_values and cusp_curve,
 * curve_values and curve_info, cell_values and cell_count); theta1 is
 * quantity1, theta2 quantity2:
 *   KZRV_SOURCE_POSITION     i, the item's number from 0
 *   KZRV_SOURCE_CURVE_END    kzrv_curve_end_name(info[index])
 *   KZRV_SOURCE_CURVE_ORIGIN kzrv_curve_origin_name(info[index])
 * KZRV_TABLE_MAP_POINTS: curve, theta1, theta2, x, dr_dtheta1, dr_dtheta2, d2r_dx2.
 * KZRV_TABLE_MAP_CUSPS: curve, theta1, theta2, x.
 * KZRV_TABLE_MAP_CURVES: curve, first_end, last_end, found, seed_theta1,
 *   seed_theta2, first_point, points.
 * KZRV_TABLE_MAP_REGIONS: theta1, theta2, count (a cell's centre and its
 *   number of equilibria, -1 where the set is invalid).
 * KZRV_TABLE_FOLLOW: a solve by select follow: KZRV_TABLE_SOLVE's fields,
 *   then fold_t, fold_x, then the sensitivities: the rows of
 *   kzrv_solve_from (values KZRV_FOLLOW_VALUES_WIDTH a set: kzrv_solve's
 *   10 results, then fold_t and fold_x).
 * The tables of kzrv_branches, row i its item i, values and info its
 * columns there (point_values and point_info, fold_values and fold_info,
 * branch_values and branch_info, of the widths KZRV_BRANCH_*_WIDTH);
 * theta is the moving quantity, and the surfaces name a field theta or
 * theta_<suffix> after it (kzrv_quantity_name: mcb, mcb_first):
 *   KZRV_SOURCE_BRANCH_STATUS kzrv_branch_status_name(info[index])
 *   KZRV_SOURCE_BRANCH_ORIGIN kzrv_branch_origin_name(info[index])
 * KZRV_TABLE_BRANCH_POINTS: theta, x, pr, pa, dr_dx, branch, stable.
 * KZRV_TABLE_BRANCH_FOLDS: theta, x, branch, next_branch.
 * KZRV_TABLE_BRANCHES: branch (by KZRV_SOURCE_POSITION), status, found,
 *   theta_first, theta_end, first_point, points, previous. */
enum kzrv_table {
  KZRV_TABLE_SOLVE = 0, KZRV_TABLE_EQUILIBRIA = 1, KZRV_TABLE_CHECK = 2, KZRV_TABLE_CERTIFIED = 3,
  KZRV_TABLE_MAP_POINTS = 4, KZRV_TABLE_MAP_CUSPS = 5, KZRV_TABLE_MAP_CURVES = 6,
  KZRV_TABLE_MAP_REGIONS = 7, KZRV_TABLE_FOLLOW = 8, KZRV_TABLE_BRANCH_POINTS = 9,
  KZRV_TABLE_BRANCH_FOLDS = 10, KZRV_TABLE_BRANCHES = 11
};
enum kzrv_field_kind {
  KZRV_FIELD_REAL = 0,    /* a double; NaN is a missing value */
  KZRV_FIELD_INTEGER = 1, /* an int32_t or int64_t count */
  KZRV_FIELD_BOOLEAN = 2, /* 0 or 1 */
  KZRV_FIELD_TEXT = 3     /* a static string */
};
enum kzrv_field_source {
  KZRV_SOURCE_ROW = 0, KZRV_SOURCE_VALUES = 1, KZRV_SOURCE_INFO = 2, KZRV_SOURCE_STATUS = 3,
  KZRV_SOURCE_MEANING = 4, KZRV_SOURCE_SENSITIVITY = 5, KZRV_SOURCE_COUNT = 6,
  KZRV_SOURCE_ROOT = 7, KZRV_SOURCE_KIND = 8, KZRV_SOURCE_POSITION = 9,
  KZRV_SOURCE_CURVE_END = 10, KZRV_SOURCE_CURVE_ORIGIN = 11, KZRV_SOURCE_BRANCH_STATUS = 12,
  KZRV_SOURCE_BRANCH_ORIGIN = 13
};
typedef struct kzrv_field {
  const char *name; /* a static string */
  int32_t kind;     /* enum kzrv_field_kind */
  int32_t source;   /* enum kzrv_field_source */
  int32_t index;    /* the position in values, info or sensitivities of the row */
} kzrv_field;

/* The widths of the rows of the result arrays of kzrv_solve (per set)
 * and of the scans (per root): results or values, info, sensitivities. */
enum kzrv_row_width {
  KZRV_VALUES_WIDTH = 10,       /* x*, pr, pa, prior, residual, dr/dx at x*, log pa,
                                   log(1 - pa), log pr, log(1 - pr) */
  KZRV_INFO_WIDTH = 4,          /* code, status, and two flags */
  KZRV_SENSITIVITIES_WIDTH = 42, /* dx*, dpr*, dpa* in each of the 14 quantities */
  KZRV_FOLLOW_VALUES_WIDTH = 12, /* KZRV_TABLE_FOLLOW: the 10 results, fold_t, fold_x */
  /* The doubles and int32s of an item of kzrv_branches' columns. */
  KZRV_BRANCH_POINT_VALUES_WIDTH = 5, KZRV_BRANCH_POINT_INFO_WIDTH = 2,
  KZRV_BRANCH_FOLD_VALUES_WIDTH = 2, KZRV_BRANCH_FOLD_INFO_WIDTH = 2,
  KZRV_BRANCH_VALUES_WIDTH = 2, KZRV_BRANCH_INFO_WIDTH = 5
};

/* The number of fields of a table, with its 42 sensitivity fields when
 * sensitivities is not 0; -1 for an unknown table. */
int32_t kzrv_table_size(int32_t table, int32_t sensitivities);

/* Field i (0-based, the sensitivity fields after the others) of a table
 * into *field.  Returns 0, or KZRV_ERROR_ARGUMENT (nothing written) for an
 * unknown table, i outside 0..kzrv_table_size(table, 1) - 1, or a NULL field. */
int32_t kzrv_table_field(int32_t table, int32_t i, kzrv_field *field);

/* ---- The policy of every surface ---------------------------------------- */

/* NULL when a solve or a scan would accept *options (NULL: the defaults)
 * with sensitivities asked (sensitivities != 0) or not; otherwise the
 * words of the first problem found, which every surface prints:
 * "options: unknown size", "tol must be a finite number >= 0",
 * "threads must be >= 0", "method must be legacy or refined",
 * "grid must be >= 1", "select must be lowest, highest, follow or bracket",
 * "sensitivities need the refined method".  A static string. */
const char *kzrv_options_problem(const kzrv_options *options, int32_t sensitivities);

/* NULL when a solve with *options (NULL: the defaults) and start sets
 * given (starts != 0) or not would accept them: kzrv_options_problem's
 * words without sensitivities, then "select follow needs start sets and
 * their equilibria" or "start sets need select follow".  A static string. */
const char *kzrv_start_problem(const kzrv_options *options, int32_t starts);

/* NULL when the scan asked takes the option `option`, named by the field
 * it sets: the ordinary scan (certified == 0, kzrv_equilibria_rows) takes
 * "tol", "grid", "method", "sensitivities" and "threads" of kzrv_options;
 * the certified scan (certified != 0, include/kzrv_certified.h) takes
 * "max_intervals", "max_seconds", "max_evaluations" and "threads" of
 * kzrv_certified_options.  Otherwise the words with which every surface
 * refuses that option given to that scan: "method does not apply to the
 * certified scan" (tol, grid, sensitivities alike), "max_intervals
 * applies to the certified scan only" (max_seconds, max_evaluations
 * alike), "not an option of a scan" for any other name, "a scan's option
 * needs its name" for NULL.  A static string. */
const char *kzrv_scan_option_problem(int32_t certified, const char *option);

/* The number of threads a batch call with options.threads = threads may
 * run on: the cores this process may run on (its affinity mask) for 0,
 * else the smaller of threads and those cores; 0 for threads < 0. */
int32_t kzrv_thread_count(int32_t threads);

/* ---- Batch solve and equilibria ----------------------------------------- */

/* Fills *options with the defaults, size included (nothing for NULL). */
void kzrv_default_options(kzrv_options *options);

/* Solves the n parameter sets of psets (14 x n), each on its own: a set is
 * validated (kzrv_validate) and, when admissible, solved by options->method
 * and options->select (enum kzrv_selection; select follow needs
 * kzrv_solve_from, and kzrv_solve refuses it): KZRV_METHOD_LEGACY with
 * KZRV_SELECT_BRACKET as kzrv_solve_batch solves it, KZRV_METHOD_REFINED on
 * the same interval with the refined residual.  The interval is [lo, 1]:
 * lo = 0; 2^-1022 when r(0) is NaN; and when r is NaN there too, the
 * smallest double where r is a number (found by bisection on the NaN
 * boundary).  A set whose r is NaN on the whole interval has the status
 * KZRV_STATUS_UNDEFINED and NaN x*, pr, pa and r.  NULL options means the defaults.  Row j of the outputs belongs
 * to set j:
 *   results (KZRV_VALUES_WIDTH = 10 x n): x*, pr(x*), pa(x*), prior,
 *                    residual r(x*), dr/dx at x* (the model's, by the refined
 *                    residual, for either method; x* is uncertain by about
 *                    1e-16 / |dr/dx|; NaN where r is), log pa(x*),
 *                    log(1 - pa(x*)), log pr(x*), log(1 - pr(x*)) (the
 *                    schema's log_pa, log1m_pa, log_pr, log1m_pr);
 *   info    (4 x n): validation code, status (enum kzrv_status), 1 if r at
 *                    the two ends searched has strictly opposite signs
 *                    (else 0), 1 if r(0) is NaN (else 0).
 *   sensitivities: NULL, or (42 x n, KZRV_METHOD_REFINED only) for set j
 *                    d x* / d theta, d pr* / d theta, d pa* / d theta, 14 each, theta
 *                    the quantities in the order of enum kzrv_quantity
 *                    (whatever the layout), pr* = pr(x*), pa* = pa(x*):
 *     root:  by the implicit function theorem on r(x*, theta) = 0,
 *            d x* / d theta = -(dr/dtheta) / (dr/dx), and pr*, pa* by the chain
 *            rule through x* and pr*;
 *     end, and a root at 0, 1 or 2^-1022 (an end of the interval): x* is
 *            held fixed, d x* / d theta = 0, and pr*, pa* change by their
 *            partials at x*;
 *     jump, flat, invalid: NaN.
 *   At x = 0 pr is a step in the means, whose partials are 0; where pr(x)
 *   is exactly 0 in the model (at x = 0, or where B's weighted value has no
 *   variance), A decides on the means and pa's partials are 0.  Where pr
 *   underflows to 0 at x > 0 (every method, kzrv_residual and
 *   solve_eq_kzrv__ alike) A's joint probabilities are taken at weight 0,
 *   their limit, and the residual stays continuous.
 * An invalid set gets its negative code, status KZRV_STATUS_INVALID, flags
 * 0 and NaN results; the others are solved.  Returns 0, or
 * KZRV_ERROR_ARGUMENT (nothing written) for n < 0, options that
 * kzrv_options_problem refuses (with sensitivities != NULL), n > 0 with a
 * NULL psets, results or info, or outputs that overlap psets or one
 * another (the outputs are written while the sets are read).
 * Results do not depend on the number of threads.  Sets go to the threads
 * in chunks of at least 32 (a set costs microseconds, a thread's wake-up
 * about as much as several sets): a call with at most 32 sets runs on the
 * caller's thread alone, whatever options->threads says.  The refined
 * method's bracket solves run four sets at a time in step, their residuals
 * evaluated together on vector lanes; every row is bit for bit that of
 * its set solved alone. */
int32_t kzrv_solve(int64_t n, const double *psets, const int32_t *layout,
                   const kzrv_options *options, double *results, int32_t *info,
                   double *sensitivities);

/* kzrv_solve with the start sets of select follow, into the rows of
 * KZRV_TABLE_FOLLOW: set j is reached from start_psets (14 x n, in the
 * same layout) set j, whose equilibrium is start_x[j], along the segment
 * start + t (set - start), t from 0 to 1.  start_x[j] is settled at the
 * start set by Newton's method first (it need only be near an equilibrium
 * there).  values (KZRV_FOLLOW_VALUES_WIDTH = 12 x n): kzrv_solve's 10
 * results, then, for a row of status fold, the t of the fold along the
 * segment and its x (fold_t, fold_x; NaN otherwise); info and
 * sensitivities as kzrv_solve writes them.  A start set that is invalid
 * makes its row invalid with the start's code.  The inputs may share
 * memory (a start set may be the set itself); the outputs may not touch
 * them or one another.  Both start arrays are NULL for any select but
 * follow (kzrv_solve's rows then, fold_t and fold_x NaN).  Returns 0, or
 * KZRV_ERROR_ARGUMENT (nothing written) for kzrv_solve's argument errors,
 * options kzrv_start_problem refuses, or one start array NULL without the
 * other. */
int32_t kzrv_solve_from(int64_t n, const double *psets, const int32_t *layout,
                        const kzrv_options *options, const double *start_psets,
                        const double *start_x, double *values, int32_t *info,
                        double *sensitivities);

/* The outputs of a solve a cotangent of kzrv_solve_vjp weighs, in this
 * order; a caller passes the first `outputs` of them per set (the log
 * forms of the probabilities are to follow pa). */
enum kzrv_cotangent {
  KZRV_COTANGENT_X = 0,  /* x* */
  KZRV_COTANGENT_PR = 1, /* pr* = pr(x*) */
  KZRV_COTANGENT_PA = 2, /* pa* = pa(x*) */
  KZRV_COTANGENTS = 3
};

/* What the derivative of a solved set is (kzrv_solve_vjp's derivative). */
enum kzrv_derivative {
  KZRV_DERIVATIVE_SMOOTH = 0,  /* "smooth": a simple root; x* moves with the set by
                                  the implicit function theorem */
  KZRV_DERIVATIVE_HELD = 1,    /* "held": x* an end of the interval (status end, or a root
                                  at 0, 1 or the lower end searched), held fixed; pr*
                                  and pa* move by their partials */
  KZRV_DERIVATIVE_FOLD = 2,    /* "fold": a root where |dr/dx| < 2^-26 (0, NaN, or within
                                  rounding of a double root, where two equilibria meet;
                                  status flat among them): no derivative */
  KZRV_DERIVATIVE_JUMP = 3,    /* "jump": status jump: no derivative */
  KZRV_DERIVATIVE_NONE = 4,    /* "none": no equilibrium (status invalid or undefined) */
  KZRV_DERIVATIVE_MISMATCH = 5 /* "mismatch": the row given is not a refined solve of this
                                  set: its residual is not r(x*) */
};

/* "smooth", "held", "fold", "jump", "none" or "mismatch" (enum
 * kzrv_derivative); "unknown" otherwise.  A static string. */
const char *kzrv_derivative_name(int32_t derivative);

/* The vector-Jacobian product of the solve: for each of the n sets of
 * psets (14 x n) and its cotangent c (cotangents, outputs x n: the first
 * `outputs` of enum kzrv_cotangent), the 14 numbers
 *   gradients[14 j + i] = sum_k c_k d out_k / d theta_i
 * (theta in the order of enum kzrv_quantity, whatever the layout), as the
 * sensitivities of kzrv_solve would give them, at the cost of one
 * evaluation of the partials at x* (one adjoint equation, a scalar, per
 * set; the 42 sensitivities are not formed).  The equilibrium is the
 * solve's: results (10 x n) and info (4 x n) as kzrv_solve wrote them for
 * these sets and options (x*, r(x*), the status and nan_at_0 are read),
 * or both NULL, when each set is solved here first as kzrv_solve solves
 * it (select follow then has no start sets: refused; give its rows).  A
 * root of kzrv_equilibria_rows may be passed in such a row (its x,
 * pr, pa, prior, r; its code, status, 0, nan_at_0).  derivative (n) gets
 * enum kzrv_derivative per set; the gradients are NaN unless it is smooth
 * or held.  The method must be KZRV_METHOD_REFINED.  Returns 0, or
 * KZRV_ERROR_ARGUMENT (nothing written) for n < 0, options that
 * kzrv_options_problem refuses with sensitivities asked, outputs outside
 * 1..KZRV_COTANGENTS, one of results and info NULL but not the other,
 * n > 0 with a NULL psets, cotangents, gradients or derivative, or outputs
 * that share a byte with another array of the call. */
int32_t kzrv_solve_vjp(int64_t n, const double *psets, const int32_t *layout,
                       const kzrv_options *options, const double *results,
                       const int32_t *info, int32_t outputs, const double *cotangents,
                       double *gradients, int32_t *derivative);


/* Solves the n parameter sets of psets (14 x n) on `threads` threads
 * (0 = one per core; never more than the cores or the chunks of work),
 * each valid set exactly as solve_eq_kzrv__ does: x* = zeroin(r, lo, 1,
 * tol, tol) with lo = 0, or lo = 2^-1022 when r(0) is NaN.  Row j of the
 * outputs belongs to set j:
 *   results (5 x n): x*, pr(x*), pa(x*), prior, residual r(x*);
 *   flags   (3 x n): validation code (kzrv_validate), 1 if r(lo) and r(1)
 *                    have strictly opposite signs (else 0), 1 if r(0) is
 *                    NaN (else 0).
 * An invalid set gets its negative code, flags 0 and NaN results; the
 * other sets are solved.  kzrv_solve with KZRV_METHOD_LEGACY and
 * KZRV_SELECT_BRACKET solves each set the same way (its first five result
 * columns are these, with the status and the further columns beside them);
 * with its default options (refined, lowest) it solves differently.
 * Returns 0, or KZRV_ERROR_ARGUMENT (nothing written) when n < 0,
 * threads < 0, or n > 0 with a NULL psets, results or flags.  Threads that
 * cannot be started leave their share to the others; results do not depend
 * on the number of threads. */
int32_t kzrv_solve_batch(int64_t n, const double *psets, const int32_t *layout, double tol,
                         int32_t threads, double *results, int32_t *flags);


/* ---- Rows of the tables that vary per set ---------------------------------
 *
 * A scan finds a different number of items in each set (roots, certified
 * items).  Its table (KZRV_TABLE_EQUILIBRIA, KZRV_TABLE_CERTIFIED) comes
 * from one resumable call: it scans the sets from `first` on, writes
 * their rows into the caller's buffers, whole set by whole set, and stops
 * before the first set whose rows do not fit what is left.  A host calls
 * it with first = 0, then with first += rows->done, until first == n; the
 * loop between calls is where it may stop (an interrupt).  A set's rows and
 * the count they carry come from one scan, whatever its budget.  Row k of
 * the buffers (k < rows->rows) belongs to set sets[k]; a set without items
 * (none found, or an invalid set) has one row with counts 0 and items 0. */
typedef struct kzrv_rows {
  /* Set by the caller: */
  int64_t capacity;      /* rows each array below has room for, >= 0 */
  int64_t *sets;         /* capacity: the row's set, its index in psets (0-based) */
  int64_t *counts;       /* capacity: the items (roots) of that set, 0 for none */
  int64_t *items;        /* capacity: the item's number in its set from 1, 0 on the row
                            of a set without items */
  double *values;        /* the table's values of a row x capacity (KZRV_VALUES_WIDTH for
                            the equilibria, KZRV_CERTIFIED_BOUNDS_WIDTH for the certified) */
  int32_t *info;         /* KZRV_INFO_WIDTH x capacity */
  double *sensitivities; /* NULL, or KZRV_SENSITIVITIES_WIDTH x capacity (the equilibria
                            with the refined method) */
  /* Written by the call: */
  int64_t rows;          /* rows written */
  int64_t done;          /* sets whose rows were written: first .. first + done - 1 */
  int64_t needs;         /* with KZRV_NEED_ROOM: the rows set `first` needs */
} kzrv_rows;

/* The return value of a rows call when set `first` alone has more rows
 * than rows->capacity (rows->needs says how many; nothing else written):
 * call again with that much room at least. */
#define KZRV_NEED_ROOM 2

/* The rows of KZRV_TABLE_EQUILIBRIA of the n sets of psets (14 x n) from
 * set `first` on, into *rows (above): each set validated, then scanned as
 * kzrv_equilibria_opt scans it (method, tol and grid of the options), on
 * options->threads threads.  A row's values (KZRV_VALUES_WIDTH) are x,
 * pr(x), pa(x), prior, r(x), dr/dx, log pa, log(1 - pa), log pr,
 * log(1 - pr) at x (as in kzrv_solve's results); its info code, status
 * (root; unverified: legacy, beyond the method's error; jump: the bracket
 * closed on a discontinuity; flat: refined, dr/dx 0 or NaN), 1 if r(0) is
 * NaN, 1 if roots were missed (the ends have strict signs but the count of
 * crossings between them is even); its sensitivities as
 * kzrv_equilibria_opt gives them (NaN for jump, flat).  The row of a set
 * without roots has NaN x, pr, pa, r, dr/dx and logarithms, its prior (NaN
 * if invalid), its code, the status invalid,
 * undefined (r NaN on the whole interval) or end (no root found), and its
 * flags.  Returns 0 (rows->rows, rows->done written; done is 0 only at
 * first == n), KZRV_NEED_ROOM, KZRV_ERROR_MEMORY (rows and done say what
 * was written), or KZRV_ERROR_ARGUMENT (nothing written) for n < 0, first
 * outside 0..n, a NULL rows, capacity < 0, a positive capacity with a NULL
 * sets, counts, items, values or info, options that kzrv_options_problem
 * refuses (with sensitivities asked when rows->sensitivities is not NULL),
 * n > first with a NULL psets, or arrays that overlap each other, psets or
 * *rows. */
int32_t kzrv_equilibria_rows(int64_t n, const double *psets, const int32_t *layout,
                             const kzrv_options *options, int64_t first, kzrv_rows *rows);

/* Every equilibrium of one set: scans r over the beliefs i / grid,
 * i = 0..grid, takes each grid point where r is exactly 0 and refines each
 * interval whose ends have strictly opposite signs with the root finder
 * (abstol = reltol = tol); the scan starts at the lower end of the solve's
 * interval (0, or 2^-1022 when r(0) is NaN, or the first belief where r is
 * a number), and an end of the interval where r is 0 to within the root
 * bound (enum kzrv_status) without a sign change next to it is a root, as
 * in the solve.  A set whose r is NaN on the whole interval has no roots.  The set is validated as by kzrv_validate.  Writes the first min(count, capacity) roots in increasing
 * order to roots (4 x capacity: x, pr(x), pa(x), r(x)) and returns the
 * number found, also when it exceeds capacity (call again with more room;
 * capacity 0 with roots NULL just counts).  Roots closer than a grid step
 * may be missed.  Returns the set's negative validation code for an
 * invalid set, KZRV_ERROR_ARGUMENT for a NULL pset, grid < 1,
 * capacity < 0, or capacity > 0 with a NULL roots; nothing is written then. */
int64_t kzrv_equilibria(const double *pset, const int32_t *layout, double tol, int64_t grid,
                        int64_t capacity, double *roots);

/* kzrv_equilibria with options (NULL = defaults; tol and method are used,
 * threads is not): KZRV_METHOD_LEGACY gives exactly kzrv_equilibria's
 * roots; KZRV_METHOD_REFINED scans the refined residual and refines each
 * sign change with the refined method's Newton iteration.  sensitivities
 * is NULL, or (KZRV_METHOD_REFINED only) 42 x capacity: for each root
 * written, d x* / d theta, d pr* / d theta, d pa* / d theta as kzrv_solve gives them
 * for a root (x* held fixed for a root at 0, 1 or 2^-1022; NaN where dr/dx
 * is 0 or NaN).  Returns the number of roots as kzrv_equilibria does, the
 * set's negative validation code, or KZRV_ERROR_ARGUMENT (nothing
 * written) for kzrv_equilibria's argument errors, unusable options, or a
 * non-NULL sensitivities without KZRV_METHOD_REFINED. */
int64_t kzrv_equilibria_opt(const double *pset, const int32_t *layout,
                            const kzrv_options *options, int64_t grid, int64_t capacity,
                            double *roots, double *sensitivities);

/* A piece of a parallel loop: the indices first..last-1. */
typedef void (*kzrv_range_function)(void *context, int64_t first, int64_t last);

/* Calls work(context, first, last) for consecutive ranges covering 0..n-1,
 * at most `chunk` indices each (chunk < 1: about 16 ranges a thread, at most
 * 1024 indices each; a chunk above n is n), every range inside [0, n) for
 * every n, chunk and thread count, on the threads of libkzrv's batch calls: at most
 * kzrv_thread_count(threads) at once, the caller's among them, never more
 * than the ranges; returns when every range is done.  The threads are a
 * pool kept for the process, started at the first call that needs them and
 * parked between calls, which kzrv_solve and kzrv_equilibria_rows share
 * (a call made while another has the pool runs on threads of its own).
 * For a host's own work between batch calls (parsing, formatting), so a
 * program starts its threads once.  work is called concurrently and must
 * not unwind out of the call (no C++ exception, no longjmp).  Returns 0, or
 * KZRV_ERROR_ARGUMENT (nothing called) for n < 0, threads < 0 or a NULL work. */
int32_t kzrv_parallel_for(int64_t n, int32_t threads, int64_t chunk, kzrv_range_function work,
                          void *context);

/* ---- Model probabilities (no validation) --------------------------------- */

/* Party B's response probability at belief x (get_pr_kzrv__). */
double kzrv_pr(double x, const double *pset, const int32_t *layout);

/* The prior of case f, P(w_A > a_A) (get_pf_prior_kzrv__). */
double kzrv_prior(const double *pset, const int32_t *layout);

/* P(a_A > w_A and A acts) at weight q (get_pc_kzrv__). */
double kzrv_pc(double q, const double *pset, const int32_t *layout);

/* P(w_A > a_A and A acts) at weight q (get_pf_numerator_kzrv__). */
double kzrv_pfn(double q, const double *pset, const int32_t *layout);

/* The residual x - posterior at belief x (eq_pfrc_kzrv__); pr(x) and pa go
 * to *pr and *pa unless these are NULL. */
double kzrv_residual(double x, const double *pset, const int32_t *layout, double *pr, double *pa);

/* The residual of the refined method (KZRV_METHOD_REFINED) at belief x,
 * with pr(x), pa and dr/dx to *pr, *pa and *slope unless these are NULL. */
double kzrv_residual_refined(double x, const double *pset, const int32_t *layout, double *pr,
                             double *pa, double *slope);

/* The validation code of a set, enum kzrv_code: isok_pset__'s code, except
 * KZRV_BAD_LAYOUT for a layout outside 1..14 and then KZRV_BAD_NONFINITE
 * when a value the layout reads is NaN or infinite. */
int32_t kzrv_validate(const double *pset, const int32_t *layout);

/* The validation codes of the n sets of psets (14 x n), code j of set j,
 * as kzrv_validate gives them; every argument by address, the form for
 * hosts that can pass nothing else (R's .C, which also cannot pass NULL:
 * it passes the layout 1..14).  Nothing is written for *n <= 0.  Returns
 * 0, or KZRV_ERROR_ARGUMENT (nothing written) for a NULL n, or *n > 0 with
 * a NULL psets or codes. */
int32_t kzrv_validate_sets(const int32_t *n, const double *psets, const int32_t *layout,
                           int32_t *codes);

/* ---- Normal probability kernels ----------------------------------------- */

/* Phi(z), the standard normal distribution function. */
double kzrv_phid(double z);

/* The bivariate and trivariate kernels return NaN when any argument is
 * NaN (a NaN correlation is no correlation; lib_kZRV's routines keep their
 * own values there). */

/* P(X > h, Y > k), standard normal with correlation r: the five-point
 * method (errors ~1e-8, up to ~1.3e-7 just below |r| = 0.8). */
double kzrv_bvn(double h, double k, double r);

/* P(X <= h, Y <= k) by the five-point method, kzrv_bvn(-h, -k, r) (get_cdfbvn__). */
double kzrv_cdfbvn(double h, double k, double r);

/* P(X > h, Y > k) by the refined model's bivariate routine: absolute error
 * below 3e-16, relative accuracy in the tails (about 1e-13) where the value
 * is not a difference of larger terms.  Not lib_kZRV's bvnd_, whose bits
 * are its own. */
double kzrv_bvnd(double h, double k, double r);

/* P(X1 < h1, X2 < h2, X3 < h3), limit = (h1, h2, h3), correl = (rho21, rho31,
 * rho32), by Plackett's identity integrated from a factored matrix with the
 * refined bivariate routine: absolute error below 3e-16, also as |rho|
 * tends to 1 and for nearly singular matrices.  NaN for a NaN argument, a
 * correlation outside [-1, 1], or a matrix that is not positive
 * semidefinite (beyond rounding).  Not lib_kZRV's tvnd_ (see
 * kzrv_tvnd_handover for that method and its hand-over values). */
double kzrv_tvnd(const double *limit, const double *correl);

/* kzrv_tvnd with *ho in the part of lib_kZRV's five module variables: the
 * call updates it as tvnd_ updates them (a call that takes no integral
 * writes only rho21 and rho31), so kzrv_trvfnd(t, ho) is then the integrand
 * of the call. */
double kzrv_tvnd_handover(const double *limit, const double *correl, kzrv_handover *ho);

/* The trivariate integrand at t for the hand-over values *ho (trvfnd_). */
double kzrv_trvfnd(double t, const kzrv_handover *ho);

/* ---- Integration, root finding, eigenvalues ------------------------------ */

/* One 23-point Gauss-Kronrod rule for f(x, context) on [a, b]: returns the
 * estimate and writes the error estimate to *abserr unless it is NULL. */
double kzrv_krnrdd(double a, double b, kzrv_function f, void *context, double *abserr);

/* The integral of f(x, context) from a to b, adaptive to the absolute tolerance tol. */
double kzrv_adoned(kzrv_function f, void *context, double a, double b, double tol);

/* A zero of f(x, context) between ax and bx by Brent's method; ends
 * without a sign change give the end with the smaller |f|, and so may an
 * infinite or NaN end (kzrv_find_root refuses those). */
double kzrv_zeroin(kzrv_function f, void *context, double ax, double bx, double abstol,
                   double reltol);

/* What kzrv_find_root found. */
typedef struct kzrv_root_result {
  double x;            /* kzrv_zeroin's answer */
  double fx;           /* f(x), as its evaluation gave it */
  int64_t evaluations; /* the evaluations of f */
  int32_t sign_change; /* 1 when f(ax) and f(bx) have strictly opposite signs
                          (infinite values included), or one is exactly 0 */
  int32_t converged;   /* 1 when there was a sign change and f(x) is a number:
                          x is within the tolerance of a sign change or a zero of f */
} kzrv_root_result;

/* kzrv_zeroin with what it found in *result (the same x, bit for bit).
 * Returns 0, or KZRV_ERROR_ARGUMENT (nothing written, f not called) for a
 * NULL f or result, or an end ax, bx that is infinite or NaN: a bracket
 * with an infinite end cannot be halved, and kzrv_zeroin would give an end
 * of it as its answer.  Map a half line or the whole line onto a finite
 * interval (x = t / (1 - t), say) to search it. */
int32_t kzrv_find_root(kzrv_function f, void *context, double ax, double bx, double abstol,
                       double reltol, kzrv_root_result *result);

/* Eigenvalues (absolute values) and unit eigenvectors of the symmetric
 * n x n matrix a (by columns, leading dimension lda), in place: column j
 * becomes the vector of evals[j].  *trace and *evsum (either may be NULL)
 * get the trace and the sum of evals.  Returns the fault code: 0, 1 for
 * n < 1 or n > lda (nothing written), 2 after ten sweeps without convergence. */
int32_t kzrv_kaiser(double *a, int64_t lda, int32_t n, double *evals, double *trace,
                    double *evsum);

/* ---- Branches of equilibria --------------------------------------------- */

/* Options of kzrv_branches.  `size` is sizeof(kzrv_branch_options) as the
 * caller was compiled with: fields beyond it keep their defaults; a size
 * below that of the size field or above this structure is an argument
 * error.  kzrv_default_branch_options fills every field. */
typedef struct kzrv_branch_options {
  int64_t size;       /* sizeof(kzrv_branch_options) */
  double tol;         /* each point's distance to the curve r = 0 in the plane (w, x),
                         w = asinh((theta - c) / s), c the point of the range nearest 0
                         and s = min(1, |stop - start|): theta's own scale within s of c,
                         logarithmic beyond, so the bound means the same whatever the
                         span (1e-300 to 1e300 included); usually far less (the last
                         Newton step is taken); where x* moves fast with theta the error
                         of x* at the point's theta is up to tol |d x* / d w|.  The
                         scans and the folds are solved to 1e-12 and 1e-10 whatever tol
                         (default 1e-12; 1e-14 to 1e-3) */
  double max_step;    /* the longest step in that plane, growing as |w| / 4 beyond
                         |w| = 4 (default 0.01; in (0, 1]) */
  int64_t max_points; /* the steps of all branches together (default 100000; >= 1) */
  int64_t grid;       /* intervals of each scan over beliefs 0..1 (default 1000; >= 1):
                         a scan's roots are those of this grid, r evaluated only at the
                         grid points near a sign change (a stretch where r keeps one
                         sign by more than its width is skipped) */
  int64_t scans;      /* interior scans, evenly spaced in w, k / (scans + 1) of the range
                         (default 8; 0..64) */
} kzrv_branch_options;

/* How a branch ends (branch_info status). */
enum kzrv_branch_status {
  KZRV_BRANCH_COMPLETE = 0,           /* "complete": reached theta = stop */
  KZRV_BRANCH_REACHED_START = 1,      /* "reached_start": reached theta = start (after a
                                         fold, or a branch traced from the far end) */
  KZRV_BRANCH_FOLD = 2,               /* "fold": ends at a fold, where the next branch
                                         (fold_info) goes on */
  KZRV_BRANCH_CLOSED = 3,             /* "closed": its curve closed on itself inside the range */
  KZRV_BRANCH_LEFT_VALID_REGION = 4,  /* "left_valid_region": the set is invalid beyond
                                         its end theta (the last valid theta) */
  KZRV_BRANCH_LEFT_UNIT_INTERVAL = 5, /* "left_unit_interval": x* left [0, 1] at its end theta */
  KZRV_BRANCH_BUDGET = 6,             /* "budget": max_points steps were spent */
  KZRV_BRANCH_FOLD_UNRESOLVED = 7,    /* "fold_unresolved": dr/dx changed sign but
                                         r = dr/dx = 0 had no solution there */
  KZRV_BRANCH_STALLED = 8             /* "stalled": no step converged down to 1e-10 (a jump
                                         of r, or r not a number) */
};

/* How the curve of a branch was found (branch_info found). */
enum kzrv_branch_origin {
  KZRV_FOUND_START_SCAN = 0,    /* "start_scan": an equilibrium at theta = start */
  KZRV_FOUND_INTERIOR_SCAN = 1, /* "interior_scan": an equilibrium of an interior scan
                                   that no branch had passed */
  KZRV_FOUND_END_SCAN = 2       /* "end_scan": an equilibrium at theta = to that no
                                   branch had reached */
};

/* kzrv_branches' return value when the scan at theta = start found no
 * equilibrium (the other scans' branches are still given). */
#define KZRV_BRANCHES_NO_START 1

/* Fills *options with the defaults, size included (nothing for NULL). */
void kzrv_default_branch_options(kzrv_branch_options *options);

/* NULL when kzrv_branches would accept *options (NULL: the defaults) with
 * this quantity and range; otherwise the words of the first problem found,
 * which every surface prints: "options: unknown size", "quantity must be
 * one of the 14 quantities (0 to 13)", "start and stop must differ and be
 * finite, and so must stop - start", "tol must be in [1e-14, 1e-3]",
 * "max_step must be in (0, 1]", "max_points must be >= 1", "grid must be
 * >= 1", "scans must be in 0..64".  A static string. */
const char *kzrv_branch_options_problem(const kzrv_branch_options *options, int32_t quantity,
                                        double start, double stop);

/* Every equilibrium of pset as quantity `quantity` (enum kzrv_quantity)
 * moves from `start` to `stop`, the other quantities fixed: the refined
 * equilibria at theta = start, each followed by pseudo-arclength
 * continuation on r(x; theta) = 0 in the plane (theta, x) with the refined
 * residual, through every fold (r = dr/dx = 0, two equilibria merge,
 * located by Newton's method on that system), and the equilibria of the
 * scans at the interior thetas and at theta = stop that no branch passed,
 * followed the same way.  A branch is a piece of a curve on which x* is a
 * function of theta: it ends at a fold, where the next one goes on, or
 * where its curve ends (branch status).  Points are in the order of
 * travel, each branch's points consecutive.
 *   point_values (5 x point_capacity): theta, x*, pr(x*), pa(x*), dr/dx (dr/dx to
 *                about 1e-6: it may be that of a point within 0.01 sqrt(tol));
 *   point_info   (2 x point_capacity): branch, 1 if stable (|1 - dr/dx| < 1:
 *                the belief iteration x <- posterior(x) converges near x*) else 0;
 *                a fold is the last point of one branch and the first of the next;
 *   fold_values  (2 x fold_capacity): theta, x;
 *   fold_info    (2 x fold_capacity): the branch that ends at the fold, the one that
 *                goes on;
 *   branch_values (2 x branch_capacity): theta at its first point, theta where it
 *                ended (its last point's, the last valid theta, or where x* left [0, 1]);
 *   branch_info  (5 x branch_capacity): status (enum kzrv_branch_status), how found
 *                (enum kzrv_branch_origin), index of its first point, its number of
 *                points, the branch it continues through a fold (-1 for none);
 *   counts[3]:   points, folds and branches, also beyond the capacities (the first
 *                min(count, capacity) of each are written; call again with more room).
 * A quantity that makes the set invalid at some theta ends its branches
 * there (KZRV_BRANCH_LEFT_VALID_REGION; the valid thetas are an interval,
 * the semidefinite covariance matrices being a convex set); scans at
 * invalid thetas find nothing.  Of each scan at most 16 equilibria are
 * taken, and a root of the scan where |r| > 1e-8 (a jump of r) is none.
 * options NULL means the defaults.  Returns 0; KZRV_BRANCHES_NO_START
 * when theta = start has no equilibrium; the set's negative validation code
 * (kzrv_validate, with `start` in place of the quantity) when it is invalid
 * at theta = start; KZRV_ERROR_ARGUMENT for options, a quantity or a range
 * that kzrv_branch_options_problem refuses, a NULL pset or counts, a
 * negative capacity, a positive one with a NULL array, or arrays that share
 * a byte (as kzrv_solve: an output over the input or another output).  Nothing but
 * counts is written for a code other than 0 and KZRV_BRANCHES_NO_START,
 * and not even counts for KZRV_ERROR_ARGUMENT. */
int32_t kzrv_branches(const double *pset, const int32_t *layout, int32_t quantity, double start,
                      double stop, const kzrv_branch_options *options, int64_t point_capacity,
                      double *point_values, int32_t *point_info, int64_t fold_capacity,
                      double *fold_values, int32_t *fold_info, int64_t branch_capacity,
                      double *branch_values, int32_t *branch_info, int64_t *counts);

/* "complete", "reached_start", "fold", "closed", "left_valid_region",
 * "left_unit_interval", "budget", "fold_unresolved", "stalled" (enum
 * kzrv_branch_status); "unknown" otherwise.  A static string. */
const char *kzrv_branch_status_name(int32_t status);

/* "start_scan", "interior_scan", "end_scan" (enum kzrv_branch_origin);
 * "unknown" otherwise.  A static string. */
const char *kzrv_branch_origin_name(int32_t origin);

/* ---- Maps of equilibria -------------------------------------------------- */

/* Options of kzrv_map.  `size` is sizeof(kzrv_map_options) as the caller was
 * compiled with: fields beyond it keep their defaults; a size below that of
 * the size field or above this structure is refused.
 * kzrv_default_map_options fills every field; kzrv_map_options_problem says
 * what kzrv_map would refuse, in the words every surface prints. */
typedef struct kzrv_map_options {
  int64_t size;       /* sizeof(kzrv_map_options) */
  double tol;         /* Newton tolerance of each fold point in the scaled coordinates
                         (u1, u2, x), u = (theta - from) / (to - from) (default 1e-12;
                         1e-14 to 1e-6) */
  double max_step;    /* the longest continuation step there (default 0.02; in (0, 0.25]) */
  int64_t max_points; /* continuation steps of all curves together (default 100000;
                         1..10^7) */
  int64_t lines;      /* interior lines of each direction searched for folds, at
                         u = k / (lines + 1) (default 6; 0..64) */
  int64_t cells;      /* cells of the region grid along each axis (default 100; 1..4000) */
  int64_t grid;       /* intervals of the scans of the line searches and of the base
                         cell (default 1000; >= 1) */
} kzrv_map_options;

/* How a fold curve ends (curve_info[0] and [1]); the words are
 * kzrv_curve_end_name's. */
enum kzrv_curve_end {
  KZRV_CURVE_LEFT_RECTANGLE = 0,     /* "left_rectangle": reached an edge of the rectangle */
  KZRV_CURVE_CLOSED = 1,             /* "closed": came back to its first point */
  KZRV_CURVE_LEFT_VALID_REGION = 2,  /* "left_valid_region": the set is invalid beyond it */
  KZRV_CURVE_LEFT_UNIT_INTERVAL = 3, /* "left_unit_interval": the fold's x left [0, 1] */
  KZRV_CURVE_BUDGET = 4,             /* "budget": max_points steps were spent */
  KZRV_CURVE_STALLED = 5             /* "stalled": no step converged down to the smallest */
};

/* How a fold curve was found (curve_info[2]); kzrv_curve_origin_name's words. */
enum kzrv_curve_origin {
  KZRV_CURVE_FROM_EDGE = 0,         /* "edge": a fold of the branches along an edge */
  KZRV_CURVE_FROM_INTERIOR_LINE = 1 /* "interior_line": a fold along an interior line */
};

/* The doubles of a fold point and the int32s of a curve record. */
#define kzrv_map_point_width 6
#define kzrv_map_curve_width 5

/* kzrv_map's return value when the set is invalid at the base cell. */
#define KZRV_MAP_NO_BASE 1

/* Fills *options with the defaults, size included (nothing for NULL). */
void kzrv_default_map_options(kzrv_map_options *options);

/* Why kzrv_map would refuse these options and this plane ("cells must be in
 * 1..4000", "the two quantities must differ", ...), or NULL when it takes
 * them (NULL options: the defaults). */
const char *kzrv_map_options_problem(const kzrv_map_options *options, int32_t quantity1,
                                     double from1, double to1, int32_t quantity2, double from2,
                                     double to2);

/* The map of pset in the plane of two quantities: quantity1 (theta1) from
 * from1 to to1 and quantity2 (theta2) from from2 to to2, the others fixed.
 *   Fold curves (R = 0 and dR/dx = 0, where two equilibria merge), followed
 *   by pseudo-arclength continuation in (theta1, theta2, x) with the refined
 *   residual's analytic derivatives, from the folds of the branches along
 *   the four edges and along `lines` interior lines of each direction (so a
 *   closed curve inside the rectangle is found when a line crosses it); each
 *   point solves R = R_x = 0 to the refined residual's accuracy.
 *   Cusps on them (R_xx = 0 as well: the curve turns back in the plane),
 *   located to about 1e-10.
 *   Regions: a grid of cells x cells, each cell's centre with its number of
 *   equilibria, read from the curves (crossing one changes the count by two)
 *   from the refined scan's count at the base cell (the cell of the set's
 *   own thetas, or the centre one); -1 where the set is invalid.  No scan
 *   runs per cell.
 * Columns (the first min(count, capacity) of each, counts[4] = points,
 * cusps, curves, cells also beyond the capacities):
 *   point_values (6 x point_capacity): theta1, theta2, x, dR/dtheta1,
 *                dR/dtheta2 (at fixed x: the curve's normal), d2R/dx2 (the
 *                two equilibria lie where d2R/dx2 (dR/dtheta . dtheta) < 0);
 *   point_curve  (point_capacity): the curve of each point;
 *   cusp_values  (3 x cusp_capacity): theta1, theta2, x; cusp_curve its curve;
 *   curve_values (2 x curve_capacity): theta1, theta2 of the fold it was
 *                started from;
 *   curve_info   (5 x curve_capacity): how its first and its last point end
 *                it (enum kzrv_curve_end; both KZRV_CURVE_CLOSED for a closed
 *                curve), how it was found (enum kzrv_curve_origin), index of
 *                its first point, its number of points;
 *   cell_values  (2 x cell_capacity): theta1, theta2 of the centre;
 *   cell_count   (cell_capacity): equilibria there, -1 where invalid;
 *   base[3]:     theta1, theta2 and the scan's count at the base cell.
 * Returns 0; KZRV_MAP_NO_BASE when the set is invalid at the base cell (no
 * cells then); the set's negative validation code (as kzrv_validate) when
 * the set itself is invalid; KZRV_ERROR_ARGUMENT (nothing written) for a
 * quantity outside 0..13 or the same quantity twice, a range whose ends are
 * not finite or equal, refused options, a NULL pset, counts or base, a
 * negative capacity or a positive one with a NULL array, or arrays that
 * overlap each other or the inputs.  Cost: a few branch runs (one per
 * line) and the curves' points; the region grid costs cells times the
 * curve points in comparisons and cells^2 additions, no model evaluation. */
int32_t kzrv_map(const double *pset, const int32_t *layout, int32_t quantity1, double from1,
                 double to1, int32_t quantity2, double from2, double to2,
                 const kzrv_map_options *options, int64_t point_capacity, double *point_values,
                 int32_t *point_curve, int64_t cusp_capacity, double *cusp_values,
                 int32_t *cusp_curve, int64_t curve_capacity, double *curve_values,
                 int32_t *curve_info, int64_t cell_capacity, double *cell_values,
                 int32_t *cell_count, int64_t *counts, double *base);

/* "left_rectangle", "closed", "left_valid_region", "left_unit_interval",
 * "budget", "stalled" (enum kzrv_curve_end); "unknown" otherwise. */
const char *kzrv_curve_end_name(int32_t end);

/* "edge", "interior_line" (enum kzrv_curve_origin); "unknown" otherwise. */
const char *kzrv_curve_origin_name(int32_t origin);

#ifdef __cplusplus
}
#endif

#endif /* KZRV_H */
