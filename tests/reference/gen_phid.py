#!/usr/bin/env python3
"""Writes phid_table.inc: Phi(z) at 50 significant digits, rounded to double.

Phi is mp_model.Phi, from mpmath's erfc, an independent high-precision
evaluation: Phi(z) = erfc(-z / sqrt(2)) / 2.  Each row is {z, Phi(z), Phi(-z)} with z
chosen to cover the near range, the split point at 7.071067811865475 and
its neighbour doubles, the tail range and the cut at 37.
"""
import math

import mpmath

from mp_model import Phi, write_table

mpmath.mp.dps = 50

split = 7.071067811865475
points = set()
for i in range(0, 141):          # near range, 0 .. 7 in steps of 0.05
    points.add(i * 0.05)
for z in (1e-300, 1e-10, 1e-5, 0.3, 0.7071067811865476, 1.0, 1.5, 2.0, 2.5, 3.0,
          5.0, 6.5, 7.0, 7.07):
    points.add(z)
points.add(split)
points.add(math.nextafter(split, 10.0))
points.add(math.nextafter(split, 0.0))
for i in range(0, 61):          # tail range, split .. 37
    points.add(split + i * (37.0 - split) / 60)
points.add(37.0)
points.add(math.nextafter(37.0, 0.0))


def phi(z):
    return Phi(mpmath.mpf(z))


rows = []
for z in sorted(points):
    rows.append("  {%r, %r, %r}," % (z, float(phi(z)), float(phi(-z))))

write_table(__file__, "phid_table.inc", "mpmath, 50 digits.  Rows: {z, Phi(z), Phi(-z)}.", rows)
