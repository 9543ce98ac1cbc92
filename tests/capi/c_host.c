/* A C11 host of libkzrv: the header compiles as C, and a batch, a callback
 * with its context, the eigen solver and the version query work from C. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "kzrv.h"

static int failures = 0;

#define CHECK(cond)                                                 \
  do {                                                              \
    if (!(cond)) {                                                  \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                   \
    }                                                               \
  } while (0)

struct line {
  double slope, intercept;
};

static double on_line(double x, void *context) {
  const struct line *l = (const struct line *)context;
  return l->slope * x + l->intercept;
}

int main(void) {
  char version[32];
  snprintf(version, sizeof version, "%d.%d.%d", KZRV_VERSION_MAJOR, KZRV_VERSION_MINOR,
           KZRV_VERSION_PATCH);
  CHECK(kzrv_version() == KZRV_VERSION);
  CHECK(strcmp(kzrv_version_string(), version) == 0);

  /* Two sets by columns, the second invalid (corr(v_B, w_B) = 2). */
  double psets[28] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0,
                      0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0};
  double results[10];
  int32_t flags[6];
  CHECK(kzrv_solve_batch(2, psets, NULL, 1e-10, 2, results, flags) == 0);
  CHECK(flags[0] == KZRV_VALID && flags[1] == 1 && flags[2] == 0);
  CHECK(fabs(results[0] - 0.6028886579474585) < 5e-7); /* mpmath */
  CHECK(fabs(results[4]) < 1e-9);
  CHECK(flags[3] == KZRV_BAD_CORR_VB_WB && isnan(results[5]));

  struct line l = {2.0, -1.0};
  CHECK(fabs(kzrv_zeroin(on_line, &l, 0.0, 1.0, 1e-12, 1e-12) - 0.5) < 1e-12);

  /* diag(1, 2) in the corner of a 3-row array: the columns swap. */
  double a[6] = {1.0, 0.0, -9.0, 0.0, 2.0, -9.0};
  double evals[2], trace, evsum;
  CHECK(kzrv_kaiser(a, 3, 2, evals, &trace, &evsum) == 0);
  CHECK(evals[0] == 2.0 && evals[1] == 1.0 && trace == 3.0 && evsum == 3.0);
  CHECK(a[2] == -9.0 && a[5] == -9.0);

  if (failures == 0) printf("libkzrv from C: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
