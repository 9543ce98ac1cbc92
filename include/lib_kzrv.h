/*
 * lib_kzrv.h - the host interface of lib_kZRV.
 *
 * lib_kZRV solves batches of parameter sets of a two-party belief model for
 * their equilibrium belief, and exports the numerical kernels it is built
 * from.  Every argument is passed by address; arrays are 1-based in the
 * descriptions below and stored contiguously, two-dimensional ones by
 * columns.  Routines that fill output arguments return 0; routines that
 * compute one value return it.
 *
 * Parameter sets are 14 doubles.  Which position holds which quantity is
 * given by the index registry, fourteen exported int32 variables
 * (global_variables_MP_msa ... global_variables_MP_svwb).  They are 0 when
 * the library is loaded: call init_kzrv_dll__() once, which writes the
 * default layout 1..14, or write all fourteen yourself.  A position outside
 * 1..14 is never used to read memory: the quantity reads as NaN.
 *
 * Data symbols.  A host binds data by name, as it binds routines:
 *   int32_t *msa  = dlsym(lib, "global_variables_MP_msa");        (and so on)
 *   double  *pset = dlsym(lib, "global_variables_MP_g_pset.data"); (14 doubles)
 *   double  *rho  = dlsym(lib, "bivariate_trivariate_normal_MP_rho");
 * (GetProcAddress on Windows.)  The working set's name holds a dot, which no
 * C identifier can, so it is declared below only for GCC-compatible
 * compilers on ELF platforms, through an assembler name.
 *
 * Concurrency: the registry, the working set and the trivariate hand-over
 * variables are process-wide and unlocked.  Run one batch and one trivariate
 * evaluation at a time, and write the registry only while no model routine
 * runs.  Every other routine is a pure function of its arguments.
 */
#ifndef LIB_KZRV_H
#define LIB_KZRV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A scalar function of one double, passed by address. */
typedef double (*kzrv_scalar_fn)(const double *x);

/*
 * Array views, for eigen_MP_kaiser_.  A view is the address of the first
 * element followed, per dimension, by the distance between successive
 * elements (counted in elements, not bytes; it may be negative) and the
 * extent.  Element (i, j) of a matrix view, 1-based, is
 *   base[(i - 1) * dim[0].stride + (j - 1) * dim[1].stride],
 * so a column-major m x n array has strides 1 and m.  Extents are recorded
 * for the host's benefit and not checked, so a section of a larger array
 * may be passed.
 */
typedef struct kzrv_dim {
  ptrdiff_t stride; /* distance between successive elements, in elements */
  ptrdiff_t extent; /* number of elements along the dimension */
} kzrv_dim;

typedef struct kzrv_matrix_view {
  double *base;       /* element (1, 1) */
  kzrv_dim dim[2];    /* rows, then columns */
} kzrv_matrix_view;

typedef struct kzrv_vector_view {
  double *base;       /* element 1 */
  kzrv_dim dim[1];
} kzrv_vector_view;

/* ---- Model routines ---------------------------------------------------- */

/* Writes the default layout 1..14 into the index registry. */
int32_t init_kzrv_dll__(void);

/* For each of the n columns of psets (14 x n): the equilibrium belief x*,
 * pr(x*), pa(x*) and the prior, into results (4 x n).  If a set fails
 * validation, every element of results is -1.  tol is the root finder's
 * absolute and relative tolerance. */
int32_t solve_eq_kzrv__(const int32_t *n, const double *psets, const double *tol,
                        double *results);

/* eqout = (x - posterior of case f, pr(x), pa) for one parameter set. */
int32_t eq_pfrc_kzrv__(const double *x, const double *pset, double *eqout);

/* The residual eqout(1) for the set in the working set g_pset. */
double eq_pfrc_kzrv_func__(const double *x);

/* Party B's response probability at belief x. */
int32_t get_pr_kzrv__(const double *x, const double *pset, double *pr);

/* P(a_A > w_A and A acts) at weight q. */
int32_t get_pc_kzrv__(const double *q, const double *pset, double *pc);

/* P(w_A > a_A and A acts) at weight q. */
int32_t get_pf_numerator_kzrv__(const double *q, const double *pset, double *pfn);

/* Prior of case f, P(w_A > a_A). */
int32_t get_pf_prior_kzrv__(const double *pset, double *prior);

/* Validation code: 1 admissible; -1 a negative variance; -2 v_A without
 * variance but with a covariance; -3, -4, -5, -6 a correlation beyond +-1
 * (v_A,a_A / v_A,w_A / a_A,w_A / v_B,w_B); -7 party A's covariance matrix
 * not positive semidefinite; -8 an index variable of the registry outside
 * 1 to 14 (tested first: the set is then not read).  The eigenvalue signs
 * are taken as u'Mu for the unit vectors u of eigen_MP_kaiser_, without a
 * tolerance, so a singular M may come out either way. */
int32_t isok_pset__(const double *pset);

/* cdf = P(X <= h, Y <= k), standard normal with correlation r. */
int32_t get_cdfbvn__(const double *h, const double *k, const double *r, double *cdf);

/* phix = Phi(x). */
int32_t phid_test__(const double *x, double *phix);

/* ---- Normal probability kernels ---------------------------------------- */

/* Phi(z), the standard normal distribution function (phi_ returns the same). */
double bivariate_trivariate_normal_MP_phid_(const double *z);
double bivariate_trivariate_normal_MP_phi_(const double *z);

/* P(X > h, Y > k) for standard normal X, Y with correlation r: the
 * five-point method (errors ~1e-8, up to ~1.3e-7 just below |r| = 0.8;
 * an infinite h or k gives the exact limit value) and the refined method
 * (~1e-15). */
double bivariate_trivariate_normal_MP_bvn_(const double *h, const double *k, const double *r);
double bivariate_trivariate_normal_MP_bvnd_(const double *h, const double *k, const double *r);

/* One 23-point Gauss-Kronrod rule on [a, b]: result and error estimate. */
int32_t bivariate_trivariate_normal_MP_krnrdd_(const double *a, const double *b,
                                               kzrv_scalar_fn f, double *abserr,
                                               double *result);

/* Adaptive integral of f from a to b to absolute tolerance tol. */
double bivariate_trivariate_normal_MP_adoned_(kzrv_scalar_fn f, const double *a,
                                              const double *b, const double *tol);

/* P(X1 < h1, X2 < h2, X3 < h3) with limit = (h1, h2, h3) and
 * correl = (rho21, rho31, rho32).  Not reentrant: it hands its working
 * values to trvfnd_ through the module variables b2p, b3p, rho, rho21, rho31.
 * A limit of -inf gives 0 and +inf drops its variable.  Two variables with
 * correlation +-1, one of them the variable of largest |limit|, give the
 * exact probability of variables that coincide or are opposite; other
 * correlation matrices that are not positive definite are not checked. */
double bivariate_trivariate_normal_MP_tvnd_(const double *limit, const double *correl);
double bivariate_trivariate_normal_MP_trvfnd_(const double *t);

/* ---- Numerical utilities ------------------------------------------------ */

/* A zero of f between ax and bx (Brent's method). */
double zeroin_(kzrv_scalar_fn f, const double *ax, const double *bx, const double *abstol,
               const double *reltol);

/* Eigenvalues (as absolute values) and unit eigenvectors of the leading
 * n x n block of a symmetric matrix, by one-sided Jacobi rotations, in
 * place: column j of the block becomes the vector of evals(j).  trace is
 * that of the input, evsum the sum of evals.  Nothing outside the block
 * and evals(1..n) is touched.
 * fault: 0 converged, 1 n < 1 or n > nrow (nothing written), 2 ten sweeps.
 * An all-zero block gives fault 2, zero eigenvalues, trace and evsum, and
 * leaves the block zero. */
int32_t eigen_MP_kaiser_(kzrv_matrix_view *amat, const int32_t *nrow, const int32_t *n,
                         kzrv_vector_view *evals, double *trace, double *evsum,
                         int32_t *fault);

/* ---- Module data (see the note at the top) ------------------------------ */

extern int32_t global_variables_MP_msa, global_variables_MP_mva, global_variables_MP_maa,
    global_variables_MP_mwa, global_variables_MP_svva, global_variables_MP_svaa,
    global_variables_MP_svwa, global_variables_MP_sawa, global_variables_MP_swwa,
    global_variables_MP_mcb, global_variables_MP_mvb, global_variables_MP_mwb,
    global_variables_MP_svvb, global_variables_MP_svwb;

extern double bivariate_trivariate_normal_MP_b2p, bivariate_trivariate_normal_MP_b3p,
    bivariate_trivariate_normal_MP_rho, bivariate_trivariate_normal_MP_rho21,
    bivariate_trivariate_normal_MP_rho31;

#if defined(__GNUC__) && defined(__ELF__) && !defined(KZRV_INTERNAL_BUILD)
extern double kzrv_g_pset_data[14] __asm__("global_variables_MP_g_pset.data");
#endif

#ifdef __cplusplus
}
#endif

#endif /* LIB_KZRV_H */
