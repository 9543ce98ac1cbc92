/*
 * host_test.c - lib_kZRV seen by a C host, on Linux and on Windows.
 *
 * The program loads the library by path (dlopen, or LoadLibrary on
 * Windows), binds every exported routine and data symbol by name and runs a
 * fixed table of calls: the registry's life cycle, the data symbols, the
 * kernels at fixed points and batches of the equilibrium solver.
 *
 * Two kinds of result:
 *   - checks that hold on every platform (the registry reads 0 at load, a
 *     permuted layout gives the same values, an invalid set fills -1, ...);
 *   - values, one double each.  Run as `host_test LIB --write FILE` on
 *     Linux, the program records every value, bit for bit, as a C include.
 *     The Windows build compiles that file in (KZRV_EXPECTED_VALUES) and
 *     compares: a value passes if it lies within its allowance of units in
 *     the last place of the Linux value (the two C libraries' exp, sin,
 *     asin and pow may differ in the last bit) and the largest difference
 *     seen is reported.
 *
 * Prints "N passed, N failed" and exits with 1 if anything failed.
 */
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "lib_kzrv.h"

/* ---- The export list ----------------------------------------------------- */

typedef struct {
  const char *name;
  int is_data;
} export_name;

static const export_name export_names[] = {
#include "export_names.inc"
};
#define EXPORT_COUNT (sizeof export_names / sizeof export_names[0])

#ifdef KZRV_EXPECTED_VALUES
typedef struct {
  const char *label;
  uint64_t bits;
} expected_value;

static const expected_value expected_values[] = {
#include KZRV_EXPECTED_VALUES
};
#define EXPECTED_COUNT (sizeof expected_values / sizeof expected_values[0])
#endif

/* ---- Loading and binding ------------------------------------------------- */

static const char *lib_path;

#ifdef _WIN32
static HMODULE lib;
static int lib_open(void) { return (lib = LoadLibraryA(lib_path)) != NULL; }
static void lib_close(void) { FreeLibrary(lib); lib = NULL; }
static void *lib_sym(const char *name) {
  FARPROC p = GetProcAddress(lib, name);
  void *q;
  memcpy(&q, &p, sizeof q);
  return q;
}
#else
static void *lib;
static int lib_open(void) { return (lib = dlopen(lib_path, RTLD_NOW | RTLD_LOCAL)) != NULL; }
static void lib_close(void) { dlclose(lib); lib = NULL; }
static void *lib_sym(const char *name) { return dlsym(lib, name); }
#endif

static int passed, failed;

static void check(int ok, const char *fmt, ...) {
  if (ok) {
    passed++;
    return;
  }
  failed++;
  va_list ap;
  va_start(ap, fmt);
  printf("FAIL: ");
  vprintf(fmt, ap);
  printf("\n");
  va_end(ap);
}

/* Binds a routine or a data symbol; a missing one is a failure. */
static void bind_into(void *dst, size_t size, const char *name) {
  void *p = lib_sym(name);
  check(p != NULL, "%s does not resolve", name);
  memcpy(dst, &p, size);
}

/* var: routine `sym` of the library, typed after its declaration in lib_kzrv.h. */
#define BIND(var, sym)        \
  __typeof__(&sym) var = NULL; \
  bind_into(&var, sizeof var, #sym)

/* On i686 the stack pointer must be where it was after every call: the
 * routines are cdecl, so the caller, not the callee, pops the arguments.
 * (The test is compiled with -maccumulate-outgoing-args there, so that the
 * stack pointer is constant through the calling function's body.) */
#if defined(__i386__)
static void stack_check(uintptr_t before, uintptr_t after, const char *call) {
  if (before != after) {
    failed++;
    printf("FAIL: %s moved the stack pointer by %ld bytes (not cdecl)\n", call,
           (long)(after - before));
  }
}
#define CALL(expr)                                                      \
  __extension__({                                                       \
    uintptr_t sp0_, sp1_;                                               \
    __asm__ volatile("movl %%esp, %0" : "=r"(sp0_) : : "memory");       \
    __typeof__(expr) r_ = (expr);                                       \
    __asm__ volatile("movl %%esp, %0" : "=r"(sp1_) : : "memory");       \
    stack_check(sp0_, sp1_, #expr);                                     \
    r_;                                                                 \
  })
#else
#define CALL(expr) (expr)
#endif

/* ---- Values ----------------------------------------------------------------*/

static FILE *record; /* --write: the file the values go to */
static size_t value_count;

/* (MinGW's isnan macro converts to float on the way, which -Wconversion flags.) */
static int is_nan(double v) { return v != v; }

static uint64_t bits_of(double v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}

#ifdef KZRV_EXPECTED_VALUES
static int out_of_step;
static uint64_t max_ulps, values_differing;
static double max_abs;
static char max_label[160], max_abs_label[160];

/* Distance in units in the last place, on the ordered line of doubles
 * (-0 and +0 coincide). */
static uint64_t ulps_between(double a, double b) {
  int64_t ia, ib;
  memcpy(&ia, &a, sizeof ia);
  memcpy(&ib, &b, sizeof ib);
  if (ia < 0) ia = INT64_MIN - ia;
  if (ib < 0) ib = INT64_MIN - ib;
  return ia > ib ? (uint64_t)ia - (uint64_t)ib : (uint64_t)ib - (uint64_t)ia;
}
#endif

/* Allowances in units in the last place.  A value within FEW ulp of the
 * Linux value passes, and so does one within FEW ulp of 0.5 in absolute
 * terms: most values are probabilities or unit vectors, whose errors are
 * absolute, and a small probability that comes out of a cancellation (the
 * five-point method near |r| = 1, say) carries the last-bit differences of
 * its larger terms. */
enum {
  EXACT = 0, /* integers, codes, copies and values of plain arithmetic */
  FEW = 4,   /* results of the C library's functions and of the kernels */
};
#define HALF_ULP_OF_ONE 0x1p-53 /* ulp(0.5) */

static void value(double v, unsigned allowance, const char *fmt, ...) {
  char label[160];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(label, sizeof label, fmt, ap);
  va_end(ap);
  size_t i = value_count++;
  if (record != NULL) {
    fprintf(record, "{\"%s\", 0x%016llxULL}, /* %.17g */\n", label,
            (unsigned long long)bits_of(v), v);
    return;
  }
#ifdef KZRV_EXPECTED_VALUES
  if (out_of_step) return;
  if (i >= EXPECTED_COUNT || strcmp(expected_values[i].label, label) != 0) {
    out_of_step = 1;
    check(0, "value %zu is '%s', the Linux values have '%s' there: rebuild them", i, label,
          i < EXPECTED_COUNT ? expected_values[i].label : "(nothing)");
    return;
  }
  double want;
  memcpy(&want, &expected_values[i].bits, sizeof want);
  if (is_nan(want) || is_nan(v)) {
    check(is_nan(want) && is_nan(v), "%s = %.17g, Linux %.17g", label, v, want);
    return;
  }
  uint64_t d = ulps_between(v, want);
  double diff = fabs(v - want);
  int ok = d <= allowance || diff <= allowance * HALF_ULP_OF_ONE;
  if (d > 0) {
    values_differing++;
    if (ok)
      printf("differs: %s = %.17g, Linux %.17g: %llu ulp, %.3g ulp of 0.5\n", label, v, want,
             (unsigned long long)d, diff / HALF_ULP_OF_ONE);
  }
  if (d > max_ulps) {
    max_ulps = d;
    snprintf(max_label, sizeof max_label, "%s", label);
  }
  if (diff > max_abs) {
    max_abs = diff;
    snprintf(max_abs_label, sizeof max_abs_label, "%s", label);
  }
  check(ok, "%s = %.17g, Linux %.17g: %llu ulp, %.3g ulp of 0.5 (allowed %u)", label, v, want,
        (unsigned long long)d, diff / HALF_ULP_OF_ONE, allowance);
#else
  (void)allowance;
  (void)i;
#endif
}

/* ---- Inputs ------------------------------------------------------------------*/

/* Parameter sets in the default layout: msa mva maa mwa svva svaa svwa sawa
 * swwa mcb mvb mwb svvb svwb. */
static const double set_a[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
static const double set_b[14] = {0.5, 0.0, 0.2, -0.1, 1.5, 0.3, -0.2, 0.4, 2.0, 0.3, -0.5, 0.8, 0.7, 0.2};
static const double set_c[14] = {-0.3, 0.4, 0.1, 0.5, 0.8, -0.2, 0.1, -0.3, 1.2, 0.5, 0.9, -0.4, 2.5, -0.6};
static const double *const sets[3] = {set_a, set_b, set_c};

static const char *const registry_names[14] = {
    "global_variables_MP_msa",  "global_variables_MP_mva",  "global_variables_MP_maa",
    "global_variables_MP_mwa",  "global_variables_MP_svva", "global_variables_MP_svaa",
    "global_variables_MP_svwa", "global_variables_MP_sawa", "global_variables_MP_swwa",
    "global_variables_MP_mcb",  "global_variables_MP_mvb",  "global_variables_MP_mwb",
    "global_variables_MP_svvb", "global_variables_MP_svwb"};

static const char *const handover_names[5] = {
    "bivariate_trivariate_normal_MP_b2p", "bivariate_trivariate_normal_MP_b3p",
    "bivariate_trivariate_normal_MP_rho", "bivariate_trivariate_normal_MP_rho21",
    "bivariate_trivariate_normal_MP_rho31"};

static int32_t *registry[14];
static double *g_pset;
static double *handover[5];

static void bind_data(void) {
  for (int i = 0; i < 14; i++) bind_into(&registry[i], sizeof registry[i], registry_names[i]);
  bind_into(&g_pset, sizeof g_pset, "global_variables_MP_g_pset.data");
  for (int i = 0; i < 5; i++) bind_into(&handover[i], sizeof handover[i], handover_names[i]);
}

/* The DLL's phid, for callbacks that need a non-polynomial function. */
static double (*phid_fn)(const double *);

/* Host callbacks: plain arithmetic, so identical on every platform. */
static double cubic(const double *x) { return (*x * *x - 2.0) * *x - 5.0; }
static double lorentz(const double *x) { return 1.0 / (1.0 + *x * *x); }
static double phid_minus_03(const double *x) { return phid_fn(x) - 0.3; }

/* ---- Cases -------------------------------------------------------------------*/

/* Every name of the list resolves, undecorated: no leading underscore, no
 * stdcall "@n" suffix. */
static void case_names(void) {
  char decorated[128];
  for (size_t i = 0; i < EXPORT_COUNT; i++) {
    const char *name = export_names[i].name;
    void *p = lib_sym(name);
    check(p != NULL, "%s does not resolve", name);
    snprintf(decorated, sizeof decorated, "_%s", name);
    check(lib_sym(decorated) == NULL, "decorated %s resolves", decorated);
    for (int n = 0; n <= 32; n += 4) {
      snprintf(decorated, sizeof decorated, "%s@%d", name, n);
      check(lib_sym(decorated) == NULL, "decorated %s resolves", decorated);
    }
  }
  check(lib_sym("global_variables_MP_g_pset_data") == NULL, "g_pset resolves without its dot");
  check(lib_sym("global_variables_MP_g_pset") == NULL, "g_pset resolves without .data");
}

/* Load-time zeros, init, and a fresh instance after unloading. */
static void case_lifecycle(void) {
  BIND(init, init_kzrv_dll__);
  int zeros = 1;
  for (int i = 0; i < 14; i++) zeros &= *registry[i] == 0 && g_pset[i] == 0.0;
  for (int i = 0; i < 5; i++) zeros &= *handover[i] == 0.0;
  check(zeros, "module data not zero at load");

  check(CALL(init()) == 0, "init_kzrv_dll__ returns 0");
  int layout = 1;
  for (int i = 0; i < 14; i++) layout &= *registry[i] == i + 1;
  check(layout, "init_kzrv_dll__ writes 1..14");

  *registry[0] = 7;
  *registry[13] = 2;
  g_pset[3] = 2.5;
  CALL(init());
  layout = 1;
  for (int i = 0; i < 14; i++) layout &= *registry[i] == i + 1;
  check(layout, "init_kzrv_dll__ restores the layout after the host wrote it");
  check(g_pset[3] == 2.5, "init_kzrv_dll__ leaves g_pset alone");

  lib_close();
  check(lib_open(), "reloading %s", lib_path);
  bind_data();
  zeros = 1;
  for (int i = 0; i < 14; i++) zeros &= *registry[i] == 0 && g_pset[i] == 0.0;
  check(zeros, "a reloaded library starts from zeros again");
}

/* The registry and g_pset are the library's own variables: a layout written
 * by the host is the one the routines read. */
static void case_layout(void) {
  BIND(init, init_kzrv_dll__);
  BIND(get_pr, get_pr_kzrv__);
  BIND(get_prior, get_pf_prior_kzrv__);
  CALL(init());
  const double x = 0.37;
  double pr, prior, pr_perm, prior_perm, set[14];
  CALL(get_pr(&x, set_a, &pr));
  CALL(get_prior(set_a, &prior));

  /* Reverse the layout: quantity i at position 14 - i. */
  for (int i = 0; i < 14; i++) {
    *registry[i] = 14 - i;
    set[13 - i] = set_a[i];
  }
  CALL(get_pr(&x, set, &pr_perm));
  CALL(get_prior(set, &prior_perm));
  check(pr_perm == pr && prior_perm == prior, "a reversed layout changes the results");

  *registry[11] = 15; /* mwb outside the set: reads as NaN, never outside */
  CALL(get_pr(&x, set, &pr_perm));
  check(is_nan(pr_perm), "an index outside 1..14 does not read NaN");
  CALL(init());

  for (int i = 0; i < 14; i++) g_pset[i] = set_b[i];
  CALL(get_prior(g_pset, &prior_perm));
  CALL(get_prior(set_b, &prior));
  check(prior_perm == prior, "g_pset written by the host reads back differently");
}

static void case_phid(void) {
  BIND(phid, bivariate_trivariate_normal_MP_phid_);
  BIND(phi, bivariate_trivariate_normal_MP_phi_);
  BIND(phid_test, phid_test__);
  static const double z[] = {-40.0, -37.5, -20.0, -8.0, -7.0710678118654752, -5.0, -3.0,
                             -1.5, -0.5, -1e-300, 0.0, 0.3, 1.0, 2.5, 5.0, 8.0, 38.0,
                             -INFINITY, INFINITY, NAN};
  for (size_t i = 0; i < sizeof z / sizeof z[0]; i++) {
    double a = CALL(phid(&z[i]));
    double b = CALL(phi(&z[i]));
    double c = -1.0;
    check(CALL(phid_test(&z[i], &c)) == 0, "phid_test__ returns 0");
    value(a, FEW, "phid(%.17g)", z[i]);
    check((is_nan(a) && is_nan(b) && is_nan(c)) || (a == b && a == c),
          "phid, phi and phid_test disagree at %.17g", z[i]);
  }
}

static void case_response_prior(void) {
  BIND(get_pr, get_pr_kzrv__);
  BIND(get_prior, get_pf_prior_kzrv__);
  static const double xs[] = {0.0, 0.1, 0.37, 0.8, 1.0};
  for (int s = 0; s < 3; s++) {
    double out = -2.0;
    for (size_t i = 0; i < sizeof xs / sizeof xs[0]; i++) {
      check(CALL(get_pr(&xs[i], sets[s], &out)) == 0, "get_pr_kzrv__ returns 0");
      value(out, FEW, "pr set %d x %g", s, xs[i]);
    }
    CALL(get_prior(sets[s], &out));
    value(out, FEW, "prior set %d", s);
  }
}

static void case_joint(void) {
  BIND(get_pc, get_pc_kzrv__);
  BIND(get_pfn, get_pf_numerator_kzrv__);
  static const double qs[] = {0.0, 0.3, 0.75, 1.0};
  for (int s = 0; s < 3; s++)
    for (size_t i = 0; i < sizeof qs / sizeof qs[0]; i++) {
      double pc = -2.0, pfn = -2.0;
      check(CALL(get_pc(&qs[i], sets[s], &pc)) == 0, "get_pc_kzrv__ returns 0");
      CALL(get_pfn(&qs[i], sets[s], &pfn));
      value(pc, FEW, "pc set %d q %g", s, qs[i]);
      value(pfn, FEW, "pfn set %d q %g", s, qs[i]);
    }
}

static const double bv_h[] = {-2.0, 0.0, 0.7, 3.0};
static const double bv_k[] = {-1.5, 0.0, 1.2};
static const double bv_r[] = {-1.0, -0.95, -0.5, 0.0, 0.3, 0.9, 0.999, 1.0};
#define FOR_BV_GRID                                      \
  for (size_t ih = 0; ih < 4; ih++)                      \
    for (size_t ik = 0; ik < 3; ik++)                    \
      for (size_t ir = 0; ir < 8; ir++)

static void case_bvn(void) {
  BIND(bvn, bivariate_trivariate_normal_MP_bvn_);
  FOR_BV_GRID {
    double v = CALL(bvn(&bv_h[ih], &bv_k[ik], &bv_r[ir]));
    value(v, FEW, "bvn(%g, %g, %g)", bv_h[ih], bv_k[ik], bv_r[ir]);
  }
}

static void case_cdfbvn(void) {
  BIND(cdfbvn, get_cdfbvn__);
  FOR_BV_GRID {
    double cdf = -2.0;
    check(CALL(cdfbvn(&bv_h[ih], &bv_k[ik], &bv_r[ir], &cdf)) == 0,
          "get_cdfbvn__ returns 0");
    value(cdf, FEW, "cdfbvn(%g, %g, %g)", bv_h[ih], bv_k[ik], bv_r[ir]);
  }
}

static void case_bvnd(void) {
  BIND(bvnd, bivariate_trivariate_normal_MP_bvnd_);
  FOR_BV_GRID {
    double v = CALL(bvnd(&bv_h[ih], &bv_k[ik], &bv_r[ir]));
    value(v, FEW, "bvnd(%g, %g, %g)", bv_h[ih], bv_k[ik], bv_r[ir]);
  }
}

static void case_kaiser(void) {
  BIND(kaiser, eigen_MP_kaiser_);
  /* A 3 x 3 matrix, and a 4 x 4 block in the corner of a 5 x 5 array. */
  double a3[9] = {4.0, 1.0, -2.0, 1.0, 2.0, 0.5, -2.0, 0.5, 3.0};
  double a5[25];
  static const double b4[4][4] = {
      {2.0, -1.0, 0.0, 0.5}, {-1.0, 2.0, -1.0, 0.0}, {0.0, -1.0, 2.0, -1.0}, {0.5, 0.0, -1.0, 2.0}};
  for (int i = 0; i < 25; i++) a5[i] = 99.0;
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 4; i++) a5[i + 5 * j] = b4[i][j];
  struct {
    double *a;
    int32_t nrow, n;
  } cases[2] = {{a3, 3, 3}, {a5, 5, 4}};
  for (int c = 0; c < 2; c++) {
    double evals[5] = {0}, trace = 0.0, evsum = 0.0;
    int32_t fault = -9;
    kzrv_matrix_view m = {cases[c].a, {{1, cases[c].nrow}, {cases[c].nrow, cases[c].n}}};
    kzrv_vector_view e = {evals, {{1, cases[c].n}}};
    CALL(kaiser(&m, &cases[c].nrow, &cases[c].n, &e, &trace, &evsum, &fault));
    value(fault, EXACT, "kaiser %d fault", c);
    value(trace, FEW, "kaiser %d trace", c);
    value(evsum, FEW, "kaiser %d evsum", c);
    for (int i = 0; i < cases[c].n; i++) value(evals[i], FEW, "kaiser %d eval %d", c, i);
    for (int j = 0; j < cases[c].n; j++)
      for (int i = 0; i < cases[c].n; i++)
        value(cases[c].a[i + cases[c].nrow * j], FEW, "kaiser %d vec (%d, %d)", c, i, j);
  }
  check(a5[4] == 99.0 && a5[24] == 99.0, "kaiser wrote outside the 4 x 4 block");
  /* An order outside 1..nrow: fault 1. */
  const int32_t three = 3, four = 4, zero = 0;
  double evals[4], trace, evsum;
  int32_t fault = -9;
  kzrv_matrix_view m = {a3, {{1, 3}, {3, 3}}};
  kzrv_vector_view e = {evals, {{1, 4}}};
  CALL(kaiser(&m, &three, &four, &e, &trace, &evsum, &fault));
  value(fault, EXACT, "kaiser n > nrow fault");
  fault = -9;
  CALL(kaiser(&m, &three, &zero, &e, &trace, &evsum, &fault));
  value(fault, EXACT, "kaiser n = 0 fault");
}

static void case_isok(void) {
  BIND(isok, isok_pset__);
  double set[14];
  for (int s = 0; s < 3; s++) value(CALL(isok(sets[s])), EXACT, "isok set %d", s);
  /* One fault at a time, on a copy of set a. */
  struct {
    int pos;
    double v;
  } faults[] = {{4, -1.0}, {12, -0.5}, {5, 1.5}, {7, 1.2}, {13, 1.1}, {6, 0.99}};
  for (size_t f = 0; f < sizeof faults / sizeof faults[0]; f++) {
    memcpy(set, set_a, sizeof set);
    set[faults[f].pos] = faults[f].v;
    value(CALL(isok(set)), EXACT, "isok fault %zu", f);
  }
}

static void case_zeroin(void) {
  BIND(zeroin, zeroin_);
  BIND(phid, bivariate_trivariate_normal_MP_phid_);
  phid_fn = phid;
  const double a = 2.0, b = 3.0, four = 4.0, tiny = 1e-14, loose = 1e-6, lo = -3.0, hi = 3.0;
  value(CALL(zeroin(cubic, &a, &b, &tiny, &tiny)), EXACT, "zeroin cubic 1e-14");
  value(CALL(zeroin(cubic, &a, &b, &loose, &loose)), EXACT, "zeroin cubic 1e-6");
  value(CALL(zeroin(phid_minus_03, &lo, &hi, &tiny, &tiny)), FEW, "zeroin phid - 0.3");
  /* No sign change: one of the ends comes back. */
  value(CALL(zeroin(cubic, &b, &four, &tiny, &tiny)), EXACT, "zeroin no bracket");
}

static void case_integrator(void) {
  BIND(krnrdd, bivariate_trivariate_normal_MP_krnrdd_);
  BIND(adoned, bivariate_trivariate_normal_MP_adoned_);
  BIND(phid, bivariate_trivariate_normal_MP_phid_);
  const double a = 0.0, b = 1.0, c = -2.0, d = 3.0, tol = 1e-12, coarse = 1e-4;
  double err = -1.0, res = -1.0;
  check(CALL(krnrdd(&a, &b, lorentz, &err, &res)) == 0,
        "krnrdd returns 0");
  value(res, EXACT, "krnrdd lorentz result");
  value(err, FEW, "krnrdd lorentz error");
  /* The library's own phid_ is a valid callback. */
  CALL(krnrdd(&c, &d, phid,
                                               &err, &res));
  value(res, FEW, "krnrdd phid result");
  value(err, FEW, "krnrdd phid error");
  value(CALL(adoned(lorentz, &a, &d, &tol)), EXACT,
        "adoned lorentz");
  value(CALL(adoned(phid, &c,
                                                     &d, &coarse)),
        FEW, "adoned phid");
}

static void case_trivariate(void) {
  BIND(tvnd, bivariate_trivariate_normal_MP_tvnd_);
  BIND(trvfnd, bivariate_trivariate_normal_MP_trvfnd_);
  /* The last two: no integral (largest limit beyond 8.5 in magnitude). */
  static const double limits[][3] = {{0.0, 0.0, 0.0},  {1.0, -0.5, 2.0}, {-1.5, 0.3, 0.8},
                                     {2.5, 2.0, -3.0}, {0.5, 0.5, 0.5},  {0.3, 9.0, -0.2},
                                     {0.1, 0.2, -9.0}};
  static const double correls[][3] = {
      {0.0, 0.0, 0.0}, {0.5, -0.3, 0.2}, {0.9, 0.8, 0.75}, {-0.4, 0.2, -0.6}, {0.99, -0.5, -0.45}};
  for (int l = 0; l < 7; l++)
    for (int c = 0; c < 5; c++) {
      double v = CALL(tvnd(limits[l], correls[c]));
      value(v, FEW, "tvnd limit %d correl %d", l, c);
    }
  /* The hand-over variables that the last call left behind, read by the
   * host, then the integrand on them and on values the host wrote. */
  for (int i = 0; i < 5; i++) value(*handover[i], FEW, "%s after tvnd", handover_names[i]);
  static const double ts[] = {0.05, 0.5, 0.95};
  for (int i = 0; i < 3; i++)
    value(CALL(trvfnd(&ts[i])), FEW, "trvfnd(%g)", ts[i]);
  static const double written[5] = {0.4, -0.7, 0.3, 0.6, -0.2};
  for (int i = 0; i < 5; i++) *handover[i] = written[i];
  for (int i = 0; i < 3; i++)
    value(CALL(trvfnd(&ts[i])), FEW, "trvfnd(%g) on host values",
          ts[i]);
}

static void case_residual(void) {
  BIND(init, init_kzrv_dll__);
  BIND(eq_pfrc, eq_pfrc_kzrv__);
  BIND(eq_pfrc_func, eq_pfrc_kzrv_func__);
  CALL(init());
  static const double xs[] = {0.0, 0.25, 0.5, 1.0};
  for (int s = 0; s < 3; s++) {
    for (int i = 0; i < 14; i++) g_pset[i] = sets[s][i];
    for (size_t i = 0; i < sizeof xs / sizeof xs[0]; i++) {
      double out[3] = {-2.0, -2.0, -2.0};
      check(CALL(eq_pfrc(&xs[i], sets[s], out)) == 0, "eq_pfrc_kzrv__ returns 0");
      for (int k = 0; k < 3; k++) value(out[k], FEW, "eq_pfrc set %d x %g out %d", s, xs[i], k);
      double f = CALL(eq_pfrc_func(&xs[i]));
      check(f == out[0] || (is_nan(f) && is_nan(out[0])),
            "eq_pfrc_kzrv_func__ on g_pset differs from eq_pfrc_kzrv__ on the set");
    }
  }
}

/* Batches: three valid sets (in two of them the residual changes sign on
 * [0, 1], and x* must be a root; in set b it is not a number at 0, since
 * A never acts there); a batch with an invalid set in the middle; an empty
 * batch. */
static void case_batch(void) {
  BIND(init, init_kzrv_dll__);
  BIND(solve_eq, solve_eq_kzrv__);
  BIND(eq_pfrc, eq_pfrc_kzrv__);
  BIND(get_prior, get_pf_prior_kzrv__);
  BIND(zeroin, zeroin_);
  BIND(eq_pfrc_func, eq_pfrc_kzrv_func__);
  CALL(init());
  double psets[3 * 14], results[3 * 4];
  const double tol = 1e-10, zero = 0.0, one = 1.0;
  const int32_t n = 3;
  for (int s = 0; s < 3; s++) memcpy(&psets[14 * s], sets[s], sizeof set_a);
  check(CALL(solve_eq(&n, psets, &tol, results)) == 0, "solve_eq_kzrv__ returns 0");
  for (int s = 0; s < 3; s++) {
    const double *r = &results[4 * s];
    for (int k = 0; k < 4; k++) value(r[k], FEW, "batch set %d result %d", s, k);
    double out[3], prior;
    CALL(eq_pfrc(&r[0], sets[s], out));
    CALL(get_prior(sets[s], &prior));
    check(r[0] >= 0.0 && r[0] <= 1.0, "x* of set %d outside [0, 1]", s);
    /* Where the residual changes sign on [0, 1], x* is a root. */
    double at0[3], at1[3];
    CALL(eq_pfrc(&zero, sets[s], at0));
    CALL(eq_pfrc(&one, sets[s], at1));
    if ((at0[0] < 0.0 && at1[0] > 0.0) || (at0[0] > 0.0 && at1[0] < 0.0))
      check(fabs(out[0]) <= 1e-8, "residual %g at x* of set %d", out[0], s);
    check(r[1] == out[1] && r[2] == out[2] && r[3] == prior,
          "results of set %d are not pr, pa and prior at x*", s);
  }
  check(memcmp(g_pset, sets[2], sizeof set_a) == 0, "g_pset does not hold the last set");
  /* The solver's own road, by hand: the same root. */
  double x = CALL(zeroin(eq_pfrc_func, &zero, &one, &tol, &tol));
  check(x == results[8], "zeroin of eq_pfrc_kzrv_func__ on g_pset %.17g, batch %.17g", x,
        results[8]);

  psets[14 + 4] = -1.0; /* svva of set 2 */
  for (int i = 0; i < 12; i++) results[i] = 5.0;
  CALL(solve_eq(&n, psets, &tol, results));
  int all = 1;
  for (int i = 0; i < 12; i++) all &= results[i] == -1.0;
  check(all, "an invalid set does not fill the batch with -1");
  check(g_pset[4] == -1.0 && g_pset[0] == set_b[0], "g_pset does not hold the invalid set");

  const int32_t none = 0;
  for (int i = 0; i < 12; i++) results[i] = 5.0;
  CALL(solve_eq(&none, psets, &tol, results));
  all = 1;
  for (int i = 0; i < 12; i++) all &= results[i] == 5.0;
  check(all, "an empty batch wrote results");
}

typedef struct {
  const char *name;
  void (*run)(void);
} test_case;

static const test_case cases[] = {
    {"names", case_names},
    {"lifecycle", case_lifecycle},
    {"layout", case_layout},
    {"phid", case_phid},
    {"response and prior", case_response_prior},
    {"joint probabilities", case_joint},
    {"bvn", case_bvn},
    {"cdfbvn", case_cdfbvn},
    {"bvnd", case_bvnd},
    {"kaiser", case_kaiser},
    {"isok", case_isok},
    {"zeroin", case_zeroin},
    {"integrator", case_integrator},
    {"trivariate", case_trivariate},
    {"residual", case_residual},
    {"batch", case_batch},
};

int main(int argc, char **argv) {
  if (argc != 2 && !(argc == 4 && strcmp(argv[2], "--write") == 0)) {
    fprintf(stderr, "usage: %s LIBRARY [--write VALUES.inc]\n", argv[0]);
    return 2;
  }
  lib_path = argv[1];
  if (!lib_open()) {
    printf("cannot load %s\n0 passed, 1 failed\n", lib_path);
    return 1;
  }
  if (argc == 4) {
    record = fopen(argv[3], "w");
    if (record == NULL) {
      perror(argv[3]);
      return 2;
    }
    fprintf(record, "/* Generated by host_test --write from the Linux build: the values the\n"
                    "   Windows host test must reproduce.  Do not edit. */\n");
  }
  bind_data();

  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) cases[c].run();

#ifdef KZRV_EXPECTED_VALUES
  if (!out_of_step)
    check(value_count == EXPECTED_COUNT, "%zu values computed, the Linux build recorded %zu",
          value_count, (size_t)EXPECTED_COUNT);
  printf("%zu values against the Linux build: %llu differ, the largest by %llu ulp%s%s\n",
         value_count, (unsigned long long)values_differing, (unsigned long long)max_ulps,
         max_ulps ? " at " : "", max_label);
  if (max_abs > 0.0)
    printf("largest absolute difference %.3g (%.3g ulp of 0.5) at %s\n", max_abs,
           max_abs / HALF_ULP_OF_ONE, max_abs_label);
#endif
  if (record != NULL) {
    if (fclose(record) != 0) {
      perror(argv[3]);
      return 2;
    }
    printf("%zu values written to %s\n", value_count, argv[3]);
  }
  lib_close();
  printf("%d passed, %d failed\n", passed, failed);
  /* Recording the values is a build step: failures are reported here and
   * fail the test run, not the build. */
  return failed && record == NULL ? 1 : 0;
}
