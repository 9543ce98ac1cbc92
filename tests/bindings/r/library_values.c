/* lib_kZRV's own results on a table of inputs, for the R package's
 * bit-for-bit tests.  One line a call:
 *   kind input... | output...
 * every double as the 16 hex digits of its 8 bytes in little-endian order,
 * so NaN payloads and signed zeros survive the trip.
 *
 *   library_values OUTPUT */
#include <lib_kzrv.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Runs fixed grids of limits, correlations, parameter sets and beliefs through the library and
   writes each call's inputs and results as one text line. main opens the shared output stream
   before anything is written, then initialises the library, since the later calls depend on its
   parameter layout. The scalar distribution functions come first, then the routines that take a
   parameter set, and last the solver for sets that pass the check. */
static FILE *out;

/* Shifting the integer copy fixes the byte order whatever the host's own: 1.0 comes out as
   000000000000f03f. */
static void put(double v) {
  unsigned char b[8];
  uint64_t u;
  memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) b[i] = (unsigned char)(u >> (8 * i));
  fprintf(out, " %02x%02x%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

/* The leading space comes from put, so fields stay separated without a trailing blank. */
static void line(const char *kind, const double *in, int nin, const double *res, int nres) {
  fputs(kind, out);
  for (int i = 0; i < nin; ++i) put(in[i]);
  fputs(" |", out);
  for (int i = 0; i < nres; ++i) put(res[i]);
  fputc('\n', out);
}

static const double limits[] = {-INFINITY, -9.0, -3.0, -1.0, -0.3, 0.0, 0.4, 1.2, 2.5, 8.0, INFINITY};
static const double corrs[] = {-1.0, -0.95, -0.7, -0.3, 0.0, 0.3, 0.75, 0.9, 0.99, 1.0};
/* Works on true arrays only, not on pointers; the cast keeps comparisons with int counters signed. */
#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

/* msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb */
static const double sets[][14] = {
    {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0},
    {0.5, 0.3, -0.2, 0.4, 0.8, 0.2, -0.1, 0.3, 1.5, -0.5, 0.2, 0.6, 2.0, 0.4},
    {-0.2, 0.0, 0.5, 0.1, 1.2, -0.3, 0.4, -0.2, 0.7, 0.1, 0.3, -0.4, 0.5, -0.2},
    {0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0},   /* r(0) NaN */
    {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98}, /* 3 roots */
    {0.0, 2.0, 0.0, -0.5, 1.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 1.0, 1.0, 0.2},  /* r(0) = 0 */
    {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0},    /* invalid, -6 */
};
static const double beliefs[] = {0.0, 1e-300, 0.05, 0.25, 0.5, 0.6028886579474585, 0.9, 1.0};

int main(int argc, char **argv) {
  if (argc != 2 || !(out = fopen(argv[1], "w"))) {
    fprintf(stderr, "usage: library_values OUTPUT\n");
    return 2;
  }
  /* The registry holds zeros at load; this call writes positions 1 to 14, without which the
     set-based routines would not find their parameters. */
  init_kzrv_dll__();
  /* 0.375 is exact in binary, so the repeated addition does not drift; the last point is 39.875. */
  for (double z = -40.0; z <= 40.0; z += 0.375) {
    double p;
    phid_test__(&z, &p);
    line("phid", &z, 1, &p, 1);
  }
  for (int i = 0; i < COUNT(limits); ++i)
    for (int j = 0; j < COUNT(limits); ++j)
      for (int c = 0; c < COUNT(corrs); ++c) {
        double in[3] = {limits[i], limits[j], corrs[c]}, v;
        get_cdfbvn__(&in[0], &in[1], &in[2], &v);
        line("cdfbvn", in, 3, &v, 1);
        v = bivariate_trivariate_normal_MP_bvn_(&in[0], &in[1], &in[2]);
        line("bvn", in, 3, &v, 1);
        v = bivariate_trivariate_normal_MP_bvnd_(&in[0], &in[1], &in[2]);
        line("bvnd", in, 3, &v, 1);
      }
  /* Odd i keeps the first limit finite, while the other two can still be infinite. */
  for (int i = 1; i < COUNT(limits) - 1; i += 2)
    for (int j = 0; j < COUNT(limits); j += 3)
      for (int c = 0; c < COUNT(corrs); c += 2) {
        /* The modulo wraps the tables: for c = 8 the second correlation is half of entry 1,
           -0.475. */
        double in[6] = {limits[i], limits[j], limits[(i + j) % COUNT(limits)],
                        corrs[c], 0.5 * corrs[(c + 3) % COUNT(corrs)], 0.2};
        double v = bivariate_trivariate_normal_MP_tvnd_(in, in + 3);
        line("tvnd", in, 6, &v, 1);
      }
  for (int s = 0; s < COUNT(sets); ++s) {
    double in[15];
    /* Slot 0 stays free for the belief, so each line lists the belief and then the 14 parameters. */
    memcpy(in + 1, sets[s], sizeof sets[s]);
    for (int b = 0; b < COUNT(beliefs); ++b) {
      double v, eq[3];
      in[0] = beliefs[b];
      get_pr_kzrv__(&in[0], in + 1, &v);
      line("pr", in, 15, &v, 1);
      get_pc_kzrv__(&in[0], in + 1, &v);
      line("pc", in, 15, &v, 1);
      get_pf_numerator_kzrv__(&in[0], in + 1, &v);
      line("pfn", in, 15, &v, 1);
      eq_pfrc_kzrv__(&in[0], in + 1, eq);
      line("residual", in, 15, eq, 3);
    }
    /* The integer code is widened to double so that it passes through the same line format. */
    double prior, code = (double)isok_pset__(sets[s]);
    get_pf_prior_kzrv__(sets[s], &prior);
    line("prior", sets[s], 14, &prior, 1);
    line("check", sets[s], 14, &code, 1);
    /* A rejected set still gets its prior and check lines, but no solver lines. */
    if (code < 0) continue;
    const double tols[] = {1e-10, 1e-12, 1e-4};
    for (int t = 0; t < COUNT(tols); ++t) {
      double res[4];
      int32_t n = 1;
      /* Here the set moves to slots 0 to 13 and the tolerance follows it, unlike the belief-first
         order above. */
      memcpy(in, sets[s], sizeof sets[s]);
      in[14] = tols[t];
      solve_eq_kzrv__(&n, sets[s], &tols[t], res);
      line("solve", in, 15, res, 4);
    }
  }
  /* Closing flushes buffered output, so a failure there must reach the exit status. */
  return fclose(out) == 0 ? 0 : 1;
}
