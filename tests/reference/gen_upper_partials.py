#!/usr/bin/env python3
"""Writes upper_partials_table.inc: the partial derivatives of
L(h, k, r) = P(X > h, Y > k) (X, Y standard normal with correlation r) by
numerical differentiation of the exact L at high precision.

L is Plackett's identity integrated by quadrature at 50 digits
(mp_model.plackett_upper),

  L(h, k, r) = Phi(-h) Phi(-k) + int_0^r phi2(h, k; t) dt,

and each partial is mpmath.diff of L in one argument (a central
difference formula at a step chosen for the working precision), so the
reference rests on the value of L alone, not on a formula for its
derivatives.  The points cover every regime of the refined bivariate
method (|r| below 0.3, 0.75, 0.925, and the correction form up to 1),
negative correlations, tails, and correlations within 1e-4 to 1e-10 of
+-1 where the density concentrates on the line h = +-k.

Each row: {h, k, r, dL/dh, dL/dk, dL/dr}.
"""
import itertools
import multiprocessing
import os

import mpmath
from mpmath import mpf

from mp_model import plackett_upper as L, write_table

DPS = 50


def row(point):
    mpmath.mp.dps = DPS
    h, k, r = (mpf(v) for v in point)
    # The step stays inside |r| < 1 for r near +-1.
    step = min(mpf(10) ** -12, (1 - abs(r)) / 10 ** 7)
    dh = mpmath.diff(lambda u: L(u, k, r), h)
    dk = mpmath.diff(lambda u: L(h, u, r), k)
    dr = mpmath.diff(lambda u: L(h, k, u), r, h=step)
    return point, (dh, dk, dr)


def points():
    limits = [(-1.5, 0.7), (0.3, 0.2), (2.0, -1.0), (1.0, 1.0), (-2.5, -2.5), (4.0, 3.0)]
    corrs = [0.0, 0.2, -0.29, 0.5, -0.7, 0.8, -0.9, 0.93, -0.95, 0.99, -0.999,
             1 - 1e-4, -(1 - 1e-4), 1 - 1e-7, 1 - 1e-10]
    pts = [(h, k, r) for (h, k), r in itertools.product(limits, corrs)]
    # Near the line h = k at r -> 1 and h = -k at r -> -1.
    pts += [(0.5, 0.5 + 1e-3, 1 - 1e-6), (0.5, -0.5 - 1e-3, -(1 - 1e-6)), (-1.0, -1.0, 1 - 1e-8)]
    return pts


def main():
    with multiprocessing.Pool(int(os.environ.get("KZRV_GEN_PROCS", "4"))) as pool:
        rows = pool.map(row, points())
    write_table(__file__, "upper_partials_table.inc",
                "mpmath, 50 digits, numerical differentiation of the exact L.\n"
                "Rows: {h, k, r, dL/dh, dL/dk, dL/dr}.",
                ["  {%s, %s, %s, %s, %s, %s}," % (repr(h), repr(k), repr(r), *(repr(float(v)) for v in d))
                 for (h, k, r), d in rows])


if __name__ == "__main__":
    main()
