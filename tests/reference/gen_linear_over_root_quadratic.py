#!/usr/bin/env python3
"""Writes linear_over_root_quadratic_table.inc: the exact ranges over an
interval [t0, t1] of

  f(t) = (a + b t) / sqrt(p(t)),  p(t) = c0 + 2 c1 t + c2 t^2,

and of its slope f'(t), for the test of their float64 interval enclosures
(tests/unit/linear_over_root_quadratic_test.cpp).

The extremes are found by mpmath at 50 digits from the calculus, not from
the enclosure's formulas: f and f' are smooth on the interval (p > 0
there), so each extreme lies at an end or at a root inside of the
derivative's numerator.  f'(t) is differentiated symbolically by mpmath
(mpmath.diff) and its roots located by sign changes on a fine grid,
refined by mpmath.findroot; f's turning point likewise.  The rows are
the normal arguments of the model's response and of the joint
probabilities' k and rho over wide intervals of the belief or of q, where
the variance p nearly vanishes at one end, and where f turns inside.

Each row: {a, b, c0, c1, c2, t0, t1, f_lo, f_hi, df_lo, df_hi}, each
extreme written as the double on its outer side (below the minimum, above
the maximum).
"""
import math

import mpmath
from mpmath import mpf

from mp_model import write_table

mpmath.mp.dps = 50

GRID = 4000


def below(v):
    d = float(v)
    return math.nextafter(d, -math.inf) if mpf(d) > v else d


def above(v):
    d = float(v)
    return math.nextafter(d, math.inf) if mpf(d) < v else d


def extremes(g, t0, t1):
    """min and max of g on [t0, t1]: the ends and the roots of g' inside."""
    dg = lambda t: mpmath.diff(g, t)
    values = [g(t0), g(t1)]
    ts = [t0 + (t1 - t0) * mpf(i) / GRID for i in range(GRID + 1)]
    ds = [dg(t) for t in ts]
    for i in range(GRID):
        if ds[i] == 0:
            values.append(g(ts[i]))
        elif ds[i] * ds[i + 1] < 0:
            r = mpmath.findroot(dg, (ts[i], ts[i + 1]), solver="anderson")
            values.append(g(r))
    return min(values), max(values)


def row(case):
    a, b, c0, c1, c2, t0, t1 = (mpf(v) for v in case)
    p = lambda t: c0 + 2 * c1 * t + c2 * t * t
    assert min(p(t0 + (t1 - t0) * mpf(i) / GRID) for i in range(GRID + 1)) > 0
    f = lambda t: (a + b * t) / mpmath.sqrt(p(t))
    df = lambda t: mpmath.diff(f, t)
    f_lo, f_hi = extremes(f, t0, t1)
    d_lo, d_hi = extremes(df, t0, t1)
    vals = [below(f_lo), above(f_hi), below(d_lo), above(d_hi)]
    return "  {" + ", ".join(repr(float(v)) for v in case) + ", " + ", ".join(repr(v) for v in vals) + "},"


cases = [
    # z over beliefs [0, 0.62]: v = 1.25 - 3.6 x + 3.35 x^2 dips to 0.283
    (0.3, -0.9, 1.25, -1.8, 3.35, 0.0, 0.62),
    # z with svvb = 0.25, svwb = -0.3125 over [0, 0.6]: v nearly vanishes
    (-0.75, 1.5, 0.25, -0.5625, 1.875, 0.0, 0.6),
    # over all of [0, 1], turning at 1/4
    (1.0, 0.5, 0.5, 0.0, 1.0, 0.0, 1.0),
    # k over q in [0.4, 0.6] (u = A + 2 (C - A) q + (A + B - 2 C) q^2)
    (0.25, -1.5, 0.375, -0.25, 0.875, 0.4, 0.6),
    # rho s_aw over q in [0, 1], the variance small at q = 0
    (0.0625, 0.875, 0.0703125, -0.0078125, 0.9375, 0.0, 1.0),
    # rho s_aw near one over q in [0.57, 0.77]
    (0.5, 0.25, 0.3125, 0.0625, 0.125, 0.5703125, 0.7734375),
    # f monotone, N of one sign: the ends
    (1.0, 2.0, 1.0, 0.5, 1.0, 0.125, 0.875),
    # a narrow interval about the turning point
    (1.0, 0.5, 0.5, 0.0, 1.0, 0.2499, 0.2501),
]


def main():
    write_table(__file__, "linear_over_root_quadratic_table.inc",
                "mpmath, 50 digits: ranges of f = (a + b t) / sqrt(c0 + 2 c1 t + c2 t^2)\n"
                "and of f' over [t0, t1], outward to doubles.\n"
                "Rows: {a, b, c0, c1, c2, t0, t1, f_lo, f_hi, df_lo, df_hi}.",
                [row(c) for c in cases])


if __name__ == "__main__":
    main()
