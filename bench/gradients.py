"""The cost of a gradient and of a call in Python, in one run:
  - a one-set kzrv.solve (method "refined", select "lowest") against
    kzrv_solve called through ctypes with the same options and its buffers
    made beforehand;
  - on 10^5 observations of examples/estimation.py, one refined solve
    (select "lowest", the example's) against the log-likelihood with its
    gradient (the solve, the cotangents, kzrv.solve_vjp at the solution).

    python3 bench/gradients.py      (with the package installed)
"""
import ctypes
import importlib
import os
import sys
import timeit

import numpy as np

import kzrv
from kzrv import _schema
from kzrv._loading import reentrant
from kzrv._signatures import Options

HERE = os.path.dirname(os.path.abspath(__file__))


def best(f, number, repeat=5):
    return min(timeit.repeat(f, number=number, repeat=repeat)) / number


def main():
    s = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]
    lib = reentrant()
    opt = Options()
    lib.kzrv_default_options(ctypes.byref(opt))
    opt.method = 1
    opt.select = 0  # lowest
    pset, results = (ctypes.c_double * 14)(*s), (ctypes.c_double * _schema.VALUES)()
    info = (ctypes.c_int32 * _schema.INFO)()
    c_call = best(lambda: lib.kzrv_solve(1, pset, None, ctypes.byref(opt), results, info, None),
                  50000)
    one = best(lambda: kzrv.solve(s, method="refined", select="lowest"), 50000)
    print("one set: kzrv.solve %.2f us, kzrv_solve through ctypes %.2f us" % (1e6 * one,
                                                                            1e6 * c_call))
    sys.path.insert(0, os.path.join(HERE, "..", "examples"))
    m = importlib.import_module("estimation")
    z, y = m.simulate(100000)
    p = m.sets(m.TRUE, z)
    solve = best(lambda: kzrv.solve(p, method="refined", select="lowest", tol=m.TOL), 1)
    gradient = best(lambda: m.contributions(m.TRUE, z, y), 1)
    print("10^5 observations: solve %.4f s, log-likelihood and gradient %.4f s (%.2fx)"
          % (solve, gradient, gradient / solve))


if __name__ == "__main__":
    main()
