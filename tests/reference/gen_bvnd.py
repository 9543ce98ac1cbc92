#!/usr/bin/env python3
"""Writes bvnd_table.inc: L(h, k, r) = P(X > h, Y > k) at 40 digits, rounded to double.

X and Y are standard normal with correlation r; L is mp_model.upper, for
|r| < 1 the one-dimensional integral over the conditional probability to
full relative precision, checked with the roles of h and k exchanged (to
30 digits, or both below the doubles); at |r| >= 1 the value at perfect
correlation of the same sign.

Each row is {h, k, r, L, group}; the group names the feature the row is
there for.
"""
import math
import multiprocessing
import os

import mpmath

from mp_model import upper, write_table

mpmath.mp.dps = 40


rows = []


def add(group, h, k, r):
    rows.append((group, float(h), float(k), float(r)))


up = lambda v: math.nextafter(v, math.inf)
down = lambda v: math.nextafter(v, -math.inf)

# A grid over every regime of |r|, both signs.
limits = (-2.5, -1.0, -0.2, 0.0, 0.5, 1.7, 3.0)
for r in (0.1, 0.29, 0.5, 0.74, 0.8, 0.9, 0.93, 0.97, 0.995, 0.99999):
    for sign in (1, -1):
        for h in limits:
            for k in limits:
                add("grid", h, k, sign * r)

# Each switch of rule or form and the doubles either side of it.
pairs = ((0.0, 0.0), (0.5, 0.2), (-1.0, 1.3), (1.2, 1.2), (-0.7, -2.0), (2.5, -0.4), (0.1, 3.5))
for t in (0.3, 0.75, 0.925):
    for r in (down(t), t, up(t)):
        for sign in (1, -1):
            for h, k in pairs:
                add("switch", h, k, sign * r)

# h = k = 0: 1/4 + asin(r)/(2 pi).
for r in (-0.9, -0.5, -0.2, 0.2, 0.5, 0.9):
    add("origin", 0.0, 0.0, r)

# Near perfect correlation: a few ulps short of +-1, and the named examples.
for r in (down(1.0), 1.0 - 1e-12, 1.0 - 1e-8, 0.9999):
    for sign in (1, -1):
        for h, k in ((0.3, 0.3), (0.3, 0.30001), (1.0, -0.5), (-1.5, 2.0), (2.0, 2.0)):
            add("near one", h, k, sign * r)
add("examples", 0.5, 0.2, 0.85)
add("examples", 0.5, 0.2, -0.95)
add("examples", 1.0, 1.0, 0.99)

# |r| = 1 and beyond.
for r in (1.0, up(1.0), 1.5, 1e300):
    for sign in (1, -1):
        for h, k in ((0.5, 0.2), (-0.4, 0.4), (0.4, -0.4), (1.0, 2.0), (-1.0, -2.0), (-3.0, 2.0)):
            add("perfect and beyond", h, k, sign * r)

# Large limits: deep tails, both cuts of Phi at 37, large products hk.
for h, k in ((8.0, 8.0), (10.0, 9.0), (-8.0, -8.0), (-10.0, 6.0), (6.0, -10.0), (20.0, 20.0),
             (37.0, 37.0), (38.0, 0.5), (-38.0, 1.0), (40.0, -40.0), (5.0, 5.5), (-6.0, -7.0)):
    for r in (0.2, -0.2, 0.6, -0.6, 0.85, -0.85, 0.95, -0.95, 0.999, -0.999):
        add("large", h, k, r)

# h k' <= -100 (k' = k reflected for r < 0): the Phi term of the
# correction is skipped.
for h, k, r in ((10.0, -10.0, 0.95), (10.0, -10.5, 0.99), (12.0, -9.0, 0.93), (-10.0, 11.0, 0.999),
                (10.0, 10.0, -0.95), (10.0, 11.0, -0.99), (-12.0, -9.0, -0.93), (9.0, 12.0, -0.999999),
                (10.0, -10.0, 0.925), (20.0, -5.0, 0.96), (-7.0, 15.0, 0.99)):
    add("hk <= -100", h, k, r)

# q0 = -(bs/as + hk)/2 <= -100: the first term of the correction is
# skipped, and its neighbourhood either side of the cut.
for h, k, r in ((1.5, -1.5, 0.99), (2.0, -2.0, 0.99), (1.0, 3.0, 0.999), (3.0, -1.0, 0.995),
                (0.0, 2.0, 0.9999), (1.5, 1.5, -0.99), (2.0, 0.0, -0.999), (-1.0, -3.0, -0.995),
                (3.0, 0.0, 0.95), (-4.0, 0.0, 0.97), (5.0, -0.5, -0.93)):
    add("q0 <= -100", h, k, r)
# bs/as + hk crossing 200 at r = 0.99 (as = 0.0199): h - k' near 2.
for dk in (-0.02, -0.005, 0.0, 0.005, 0.02):
    add("q0 <= -100", 1.0, -1.0 + dk, 0.99)
    add("q0 <= -100", 1.0, 1.0 - dk, -0.99)



def line(row):
    group, h, k, r = row
    return '  {%r, %r, %r, %r, "%s"},' % (h, k, r, float(upper(h, k, r)), group)


if __name__ == "__main__":
    with multiprocessing.Pool(min(6, os.cpu_count() or 1)) as pool:
        out_rows = pool.map(line, rows, chunksize=4)
    write_table(__file__, "bvnd_table.inc",
                "mpmath, 40 digits.  Rows: {h, k, r, P(X > h, Y > k), group}.", out_rows)
