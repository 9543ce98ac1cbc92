#!/usr/bin/env python3
"""Writes equilibria_table.inc: every equilibrium belief on [0, 1] of a few
parameter sets of the two-party model, computed at high precision with
mpmath, independently of the library.

The model and its exact probabilities are those of mp_model.py.

The equilibria are the zeros of g: a grid point where g is exactly 0 (here
only x = 0 of the set with a deterministic w_A, where pfn(pr(0)) = pfn(1) =
P(w > a, w > msa) = 0 because mwa < msa), and one zero in every grid
interval whose ends have opposite signs, refined with mpmath's findroot to
1e-25.  The grid step is 1/400 (1/2000 near the two close roots of the
three-root set), and the count is checked against the set's expected
count.  A set whose g is not a number at 0 (mvb < mcb, mva < msa: A never
acts at belief 0) is scanned from 1e-30 up.

Each row: {{14 parameters}, count, {x, pr(x), pa(x)} x 3} (unused roots 0).
"""
import sys

import mpmath
from mpmath import mpf

from mp_model import Model, write_table


def equilibria(model, grid):
    g = lambda x: model.residual(x)[0]
    values = [g(x) for x in grid]
    roots = []
    for i, (x, v) in enumerate(zip(grid, values)):
        if v == 0:
            roots.append(x)
        if i + 1 < len(grid):
            w = values[i + 1]
            if v is not None and w is not None and v != 0 and w != 0 and (v < 0) != (w < 0):
                roots.append(mpmath.findroot(g, (x, grid[i + 1]), solver="anderson", tol=mpf(10) ** -25))
    out = []
    for x in roots:
        r, q, pa = model.residual(x)
        assert abs(r) < mpf(10) ** -20, r
        out.append((x, q, pa))
    return out


def uniform_grid(lo, hi, n):
    return [lo + (hi - lo) * mpf(i) / n for i in range(n + 1)]


SETS = [
    # (comment, parameters msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb,
    #  expected count, grid)
    ("one root: a symmetric A, B responding more as it believes f",
     [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0], 1,
     uniform_grid(mpf(0), mpf(1), 400)),
    ("two roots: w_A constant below s_A, so the posterior is 0 at pr(0) = 1; one interior root",
     [0.0, 2.0, 0.0, -0.5, 1.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 1.0, 1.0, 0.2], 2,
     uniform_grid(mpf(0), mpf(1), 400)),
    ("three roots: pr steep near 1/2 (corr(v_B, w_B) = -0.98), posterior low at pr = 0 and high at pr = 1",
     [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98], 3,
     uniform_grid(mpf(0), mpf("0.5"), 200)[:-1] + uniform_grid(mpf("0.5"), mpf("0.7"), 400)[:-1]
     + uniform_grid(mpf("0.7"), mpf(1), 120)),
    ("NaN at 0: B never responds and A never acts there; one interior root",
     [0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0], 1,
     [mpf(0), mpf(10) ** -30] + uniform_grid(mpf(0), mpf(1), 400)[1:]),
]


def main():
    out_rows = []
    for comment, row, expected, grid in SETS:
        model = Model(row)
        roots = equilibria(model, grid)
        assert len(roots) == expected, "%s: found %d roots" % (comment, len(roots))
        cells = []
        for i in range(3):
            x, q, pa = roots[i] if i < len(roots) else (0, 0, 0)
            cells.append("{%s, %s, %s}" % tuple(repr(float(v)) for v in (x, q, pa)))
        out_rows.append("  // %s\n  {{%s}, %d, {%s}}," % (
            comment, ", ".join(repr(float(v)) for v in row), len(roots), ", ".join(cells)))
        print("%d roots: %s" % (len(roots), ", ".join(mpmath.nstr(r[0], 20) for r in roots)), file=sys.stderr)
    write_table(__file__, "equilibria_table.inc",
                "mpmath, 30 digits, exact bivariate probabilities.\nRows: {{14 parameters}, count, {{x, pr(x), pa(x)} x 3}}.",
                out_rows)


if __name__ == "__main__":
    main()
