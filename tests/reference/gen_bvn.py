#!/usr/bin/env python3
"""Writes bvn_table.inc: the bivariate upper probability L(h, k, r) = P(X > h, Y > k)
for standard normal X, Y with correlation r, at 30 significant digits, rounded
to double.

L is mp_model.upper: for |r| < 1 the one-dimensional integral over the
conditional probability, checked with the roles of X and Y exchanged; for
|r| >= 1 the value at perfect correlation of the same sign, which is the
value the library defines there.

Rows are {h, k, r, L}, grouped to cover each regime: |r| < 0.8 (up to
just below 0.8), 0.8 <= |r| < 1 with both signs up to r = 1 - 1e-5, |r| = 1,
|r| > 1, large |h| and |k|, h equal to the reflected k, and h * k' <= -100.
"""
import itertools
import math
import multiprocessing
import os

import mpmath

from mp_model import upper, write_table

mpmath.mp.dps = 30


grid = [-2.5, -1.0, -0.3, 0.0, 0.5, 1.5, 3.0]
cases = []

# Arcsine form, |r| < 0.8, both signs, up to the double just below 0.8.
below = math.nextafter(0.8, 0.0)
for r in (0.05, 0.3, 0.6, 0.75, 0.79, 0.7999999, below):
    for h, k in itertools.product(grid, grid):
        cases.append((h, k, r))
        cases.append((h, k, -r))

# High correlation, 0.8 <= |r| < 1, both signs.
for r in (0.8, 0.85, 0.9, 0.95, 0.99, 0.999, 0.99999):
    for h, k in itertools.product(grid, grid):
        cases.append((h, k, r))
        cases.append((h, k, -r))
cases.append((0.5, 0.2, 0.85))
cases.append((0.5, 0.2, -0.85))

# Perfect correlation and beyond.
small = [-2.0, -0.5, 0.0, 0.7, 2.0]
for r in (1.0, 1.0000001, 1.5, 10.0):
    for h, k in itertools.product(small, small):
        cases.append((h, k, r))
        cases.append((h, k, -r))

# Large limits, in every regime.
big = [-9.0, -6.0, 6.0, 9.0]
for r in (0.0, 0.5, 0.79, 0.85, 0.95, 0.999):
    for h in big:
        for k in (-9.0, -6.0, -1.0, 0.0, 1.2, 6.0, 9.0):
            cases.append((h, k, r))
            cases.append((k, h, -r))

# h = k' in the high-correlation form (k' = k for r > 0, -k for r < 0).
for r in (0.8, 0.9, 0.99, 0.9999):
    for h in (-3.0, -1.0, 0.0, 0.5, 2.0, 4.0):
        cases.append((h, h, r))
        cases.append((h, -h, -r))

# h * k' <= -100 in the high-correlation form, -100 itself included.
for r in (0.8, 0.9, 0.99):
    for h, k in ((-10.0, 10.0), (10.0, -10.0), (-12.0, 9.0), (-20.0, 6.0),
                 (-11.0, 11.0), (15.0, -7.0), (-25.0, 4.0)):
        cases.append((h, k, r))
        cases.append((h, -k, -r))



def row(c):
    h, k, r = c
    return "  {%r, %r, %r, %r}," % (h, k, r, float(upper(h, k, r)))


if __name__ == "__main__":
    unique = list(dict.fromkeys(cases))
    with multiprocessing.Pool(min(6, os.cpu_count() or 1)) as pool:
        rows = pool.map(row, unique, chunksize=4)
    write_table(__file__, "bvn_table.inc",
                "mpmath, 30 digits.  Rows: {h, k, r, P(X > h, Y > k)}.", rows)
