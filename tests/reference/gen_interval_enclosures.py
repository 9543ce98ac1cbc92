#!/usr/bin/env python3
"""Writes interval_exp_table.inc, interval_phi_table.inc and
interval_bvn_table.inc: exact values of exp, Phi and the
bivariate upper probability L(h, k, rho) = P(X > h, Y > k) at points that
cover each formula's regime and the tails, for the test of the float64
interval enclosures (tests/unit/interval_enclosure_test.cpp).

Every value is computed with mpmath at 50 digits (Phi from erfc, L by the
conditional integral of mp_model.upper, checked against the same integral
with h and k exchanged) and written as the two doubles that enclose it
(below <= exact <= above; equal when the exact value is a double), so that
a test can ask exactly whether an enclosure holds it.

The upper tail 1 - Phi is covered by the points z > 0.
"""
import math

import mpmath
from mpmath import mpf

from mp_model import Phi, upper, write_table

mpmath.mp.dps = 50


def bracket(v):
    d = float(v)
    if mpf(d) > v:
        return math.nextafter(d, -math.inf), d
    if mpf(d) < v:
        return d, math.nextafter(d, math.inf)
    return d, d


def row(args, v):
    lo, hi = bracket(v)
    return "  {" + ", ".join(repr(float(a)) for a in args) + ", %r, %r}," % (lo, hi)


exp_points = [0.0, 1e-12, -1e-20, 0.5, -0.34657359027997264, 0.34657359027997264, 1.0, -1.0,
              10.0, -10.0, 100.5, -300.25, 700.0, -700.0, -708.5, -740.0, 709.7, 709.781, 709.7827]
phi_points = [0.0, 1e-12, -1e-10, 0.25, -0.5, 1.0, -1.0, -1.9999999999999998, -2.0,
              -2.0000000000000004, 2.0, -2.5, -3.0, 3.0, -5.0, -7.5, -10.0, -15.0, -20.0, -26.5,
              -30.0, -37.0, -37.5, 6.0, 8.0,
              # Taylor's series about eighths (2 < b <= 8): at and between the
              # points, at the midpoints where the nearest point changes, the ends
              -2.0625, -2.0625000000000004, -2.7, -3.3, -4.4375, -5.7, -6.0625, -7.96875,
              -8.0, -8.000000000000002, 2.7, 5.5, -38.6, -39.9]
# (h, k, rho): moderate, the series' edge |rho| = 0.98, the joint tails and
# mixed signs, small |rho|; then |rho| past 0.995 (from the nearest perfect
# correlation): h = k, h = -k, tails, rho within 1e-12 of 1 and rho = 1.
bvn_points = [(0.0, 0.0, 0.0), (0.3, -0.5, 0.7), (0.3, -0.5, -0.7), (1.0, 1.0, 0.5),
              (-1.0, 2.0, 0.98), (2.0, 2.0, 0.9), (-2.0, -1.0, -0.95), (1.5, 1.0, 0.97),
              (0.1, 0.2, -0.98), (3.0, 3.0, 0.3), (4.0, -4.0, 0.6), (-3.5, -3.5, -0.5),
              (5.0, 5.0, 0.5), (2.0, 3.0, -0.5), (6.0, 1.0, 0.2), (-0.7, 0.4, 1e-9),
              (1.2, -2.3, -0.3), (0.5, 0.5, 0.95),
              (0.0, 0.0, 0.999), (0.1, 0.2, 0.999), (1.0, 1.5, 0.9999), (-1.0, 2.0, 0.997),
              (2.0, 2.0, 0.9995), (3.0, 2.5, 0.998), (5.0, 5.0, 0.999), (-2.5, -1.0, 0.996),
              (0.3, 0.3, 0.999999999999), (0.3, 0.7, 1.0), (-0.5, 0.3, -0.999),
              (0.5, -0.4, -0.9999), (1.0, -1.0, -0.997), (2.0, -1.5, -0.998),
              (-2.0, -1.0, -0.996), (-1.0, 1.5, -0.9999999), (4.0, -3.0, -0.9995),
              # 0.6 < |rho| <= 0.995 from the nearest perfect correlation, to
              # high order: h = k, h = -k, the joint tails (L far below
              # Q(max(h, k)) where rho is positive, tiny where it is negative)
              (0.0, 0.0, 0.65), (1.0, -0.5, 0.62), (-1.5, 2.0, 0.7), (2.5, 2.5, 0.75),
              (3.5, 3.5, 0.8), (1.0, 1.2, 0.85), (-0.3, 0.4, 0.92), (2.0, 1.0, 0.94),
              (0.7, 0.9, 0.96), (4.0, 4.5, 0.9), (6.0, 6.0, 0.93), (-3.0, -2.0, 0.97),
              (1.0, 3.0, 0.99), (0.2, -0.2, 0.995), (0.5, -0.5, 0.994999), (-4.0, -4.0, 0.61),
              (0.3, -0.4, -0.65), (1.0, -1.5, -0.8), (-2.0, 2.5, -0.9), (1.5, 2.0, -0.93),
              (3.0, -3.0, -0.96), (0.0, 0.0, -0.99), (-1.0, -1.0, -0.7), (2.0, 0.5, -0.85),
              (-2.0, 1.0, -0.97),
              # the joint upper tail at a negative correlation past 0.4, where
              # the series cancels and the expansion about -1 is met with it
              (3.25, 2.55, -0.45), (1.8, 4.4, -0.52), (2.08, 4.93, -0.41), (3.0, 3.0, -0.5),
              (2.5, 3.5, -0.45000000000000001), (4.0, 2.0, -0.58)]


def main():
    about = "mpmath, 50 digits; the exact value as the doubles below and above it.\n"
    write_table(__file__, "interval_exp_table.inc", about + "Rows: {x, below, above}.",
                [row([x], mpmath.exp(mpf(x))) for x in exp_points])
    write_table(__file__, "interval_phi_table.inc", about + "Rows: {z, below, above}.",
                [row([z], Phi(mpf(z))) for z in phi_points])
    write_table(__file__, "interval_bvn_table.inc",
                about + "Rows: {h, k, rho, below, above}, L = P(X > h, Y > k).",
                [row(list(p), upper(*p)) for p in bvn_points])


if __name__ == "__main__":
    main()
