"""The Python side of the solve benchmark: kzrv.solve on the sets of FILE
with threads=0, the best of three runs in seconds.
    python3 solve.py N FILE"""
import sys
import time

import numpy as np

import kzrv

n = int(sys.argv[1])
sets = np.fromfile(sys.argv[2], dtype="<f8", count=14 * n).reshape(n, 14)
best = float("inf")
for run in range(3):
    t0 = time.perf_counter()
    res = kzrv.solve(sets, threads=0)
    best = min(best, time.perf_counter() - t0)
print("%.6f %d" % (best, int(np.sum(res.status == "root"))))
