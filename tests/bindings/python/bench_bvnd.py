#!/usr/bin/env python3
"""kzrv.bvnd on 10^6 points against a C loop over kzrv_bvnd on the same
points, with the package's own libkzrv: a benchmark program, never a test.

    PYTHONPATH=tests/bindings/python venv/bin/python tests/bindings/python/bench_bvnd.py [N] [REPEATS]

The two alternate, REPEATS times each (default 7); prints the best time of
each and their ratio (one run: the machine's load moves the figures), after
checking that both give the same bits.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import kzrv

C_LOOP = r"""
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
double kzrv_bvnd(double h, double k, double r);
int main(int argc, char **argv) {
  long n = atol(argv[2]), repeats = atol(argv[3]);
  double *v = malloc(sizeof(double) * 4 * n);
  FILE *f = fopen(argv[1], "rb");
  if (!v || !f || fread(v, sizeof(double), 3 * n, f) != (size_t)(3 * n)) return 1;
  fclose(f);
  double *h = v, *k = v + n, *r = v + 2 * n, *out = v + 3 * n, best = 1e300;
  for (long rep = 0; rep < repeats; ++rep) {
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (long i = 0; i < n; ++i) out[i] = kzrv_bvnd(h[i], k[i], r[i]);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    double s = (double)(t1.tv_sec - t0.tv_sec) + 1e-9 * (double)(t1.tv_nsec - t0.tv_nsec);
    if (s < best) best = s;
  }
  f = fopen(argv[1], "ab");
  fwrite(out, sizeof(double), n, f);
  fclose(f);
  printf("%.6f\n", best);
  return 0;
}
"""


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 10 ** 6
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    rng = np.random.default_rng(20261222)
    h, k = rng.normal(0.0, 2.0, n), rng.normal(0.0, 2.0, n)
    r = rng.uniform(-0.999, 0.999, n)
    libdir = os.path.dirname(kzrv.__file__)
    with tempfile.TemporaryDirectory(prefix="kzrv-bench-") as work:
        data, src, exe = (os.path.join(work, f) for f in ("points.bin", "loop.c", "loop"))
        np.concatenate([h, k, r]).tofile(data)
        with open(src, "w") as f:
            f.write(C_LOOP)
        subprocess.check_call(["cc", "-O2", src, "-o", exe, os.path.join(libdir, "libkzrv.so"),
                               "-Wl,-rpath," + libdir])
        c_best = py_best = float("inf")
        for _ in range(repeats):
            c_best = min(c_best, float(subprocess.check_output([exe, data, str(n), "1"])))
            t0 = time.perf_counter()
            got = kzrv.bvnd(h, k, r)
            py_best = min(py_best, time.perf_counter() - t0)
        c_out = np.fromfile(data)[3 * n:4 * n]
    same = got.view(np.uint64).tolist() == c_out.view(np.uint64).tolist()
    print("bvnd on %d points: C loop %.3f s, kzrv.bvnd %.3f s, ratio %.3f, same bits: %s"
          % (n, c_best, py_best, py_best / c_best, same))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
