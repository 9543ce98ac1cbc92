/* The C side of the R kernel benchmark: n points (h, k, r) written to a
 * file for R, then kzrv_bvnd over them in a plain loop, the best of five
 * runs in seconds on standard output.
 *   bvnd_loop N POINTS_FILE */
#include <kzrv.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  const long n = atol(argv[1]);
  double *p = malloc(sizeof(double) * 3 * (size_t)n), *y = malloc(sizeof(double) * (size_t)n);
  if (!p || !y) return 1;
  unsigned long long s = 88172645463325252ull;  /* xorshift64 */
  for (long i = 0; i < 3 * n; ++i) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    const double u = (double)(s >> 11) * 0x1p-53;
    p[i] = i < 2 * n ? 6.0 * u - 3.0 : 1.98 * u - 0.99;  /* h, k in [-3, 3); r in [-0.99, 0.99) */
  }
  FILE *f = fopen(argv[2], "wb");
  if (!f || fwrite(p, sizeof(double), 3 * (size_t)n, f) != 3 * (size_t)n || fclose(f)) return 1;
  double best = 1e300, sum = 0;
  for (int run = 0; run < 5; ++run) {
    const double t0 = now();
    for (long i = 0; i < n; ++i) y[i] = kzrv_bvnd(p[i], p[n + i], p[2 * n + i]);
    const double t = now() - t0;
    if (t < best) best = t;
    sum += y[n / 2];
  }
  printf("%.6f %.17g\n", best, sum);
  return 0;
}
