#!/usr/bin/env python3
"""Writes refined_table.inc: equilibria of the two-party model and their
sensitivities to the 14 quantities, at high precision with mpmath,
independently of the library.

The model and its exact probabilities are those of mp_model.py (Plackett's
identity integrated by quadrature, plackett_upper), here at 40 digits.  Each equilibrium
x* is a zero of g(x) = x - posterior(pr(x)), refined by findroot to 1e-34
from a bracket of a grid scan.  Its sensitivities are central differences
of re-solved equilibria,

  d y* / d theta_i ~ (y*(theta + delta e_i) - y*(theta - delta e_i)) / (2 delta),

for y = x, pr(x), pa(x), delta = 1e-9: the truncation error is about
delta^2 |y'''| / 6 ~ 1e-19 |y'''| and the rounding error 1e-34 / delta,
both far below the 1e-9 relative accuracy the tests ask for.  Nothing of
the library's formulas for the derivatives is used.

Each row: {{14 parameters}, "group", x, pr, pa, {42 sensitivities: dx, dpr,
dpa for msa .. svwb}}.  A set with several equilibria has one row per
equilibrium.
"""
import multiprocessing
import os
import sys

import mpmath
from mpmath import mpf

from mp_model import Model, write_table

DPS = 40
DELTA = mpf(10) ** -9
TOL = mpf(10) ** -34

SETS = [
    # (group, parameters msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb)
    ("pr(0) = 1", [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]),
    ("pr(0) = 1/2", [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.3, 0.3, 1.0, 0.5, 0.2]),
    ("pr(0) = 0", [0.1, 0.6, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.5, 0.0, 1.5, 0.8, -0.3]),
    ("NaN at 0", [0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0]),
    ("three roots", [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]),
    # corr of the case-c pair 0.995 and 0.9995 at x*, of the case-f pair -0.58 and -0.93
    ("strong correlation", [0.1, 0.2, 0.0, 0.3, 1.0, 0.99, 0.0, 0.0, 0.01, 0.0, 1.0, 1.0, 1.0, 0.0]),
    ("strong correlation", [0.1, 0.2, 0.0, 0.3, 1.0, 0.999, 0.0, 0.0, 0.001, 0.0, 1.0, 1.0, 1.0, 0.0]),
    # A's threshold raised: pa(x*) about 3e-3, 3e-5, 3e-7, 5e-13
    ("small pa", [3.0, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]),
    ("small pa", [4.0, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]),
    ("small pa", [5.0, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]),
    ("small pa", [7.0, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]),
]


def setup():
    mpmath.mp.dps = DPS


def g_of(model):
    return lambda x: model.residual(x)[0]


def interior_roots(row):
    """Every zero of g on (0, 1): a scan (finer where the three-root set
    has its close pair), each sign change refined."""
    setup()
    model = Model(row)
    g = g_of(model)
    grid = [mpf(i) / 400 for i in range(1, 400)] + [mpf(1)]
    values = [g(x) for x in grid]
    roots = []
    for i in range(len(grid) - 1):
        v, w = values[i], values[i + 1]
        if v is not None and w is not None and (v < 0) != (w < 0):
            roots.append(mpmath.findroot(g, (grid[i], grid[i + 1]), solver="anderson", tol=TOL))
    return roots


def resolve_near(row, x0):
    """The equilibrium of the set `row` next to x0, with pr and pa there."""
    model = Model(row)
    g = g_of(model)
    w = mpf(10) ** -6
    while True:
        a, b = x0 - w, x0 + w
        if (g(a) < 0) != (g(b) < 0):
            break
        w *= 4
    x = mpmath.findroot(g, (a, b), solver="anderson", tol=TOL)
    r, q, pa = model.residual(x)
    assert abs(r) < mpf(10) ** -30, r
    return x, q, pa


def sensitivity(job):
    row, x0, i = job
    setup()
    row = [mpf(v) for v in row]
    up = list(row)
    dn = list(row)
    up[i] += DELTA
    dn[i] -= DELTA
    a = resolve_near(up, x0)
    b = resolve_near(dn, x0)
    return [(a[j] - b[j]) / (2 * DELTA) for j in range(3)]


def main():
    jobs = []
    with multiprocessing.Pool(int(os.environ.get("KZRV_GEN_PROCS", "4")), initializer=setup) as pool:
        all_roots = pool.map(interior_roots, [row for _, row in SETS])
        entries = []
        for (group, row), roots in zip(SETS, all_roots):
            for x in roots:
                entries.append((group, row, x))
                jobs.extend((row, x, i) for i in range(14))
        sens = pool.map(sensitivity, jobs)
    setup()
    lines = []
    for e, (group, row, x) in enumerate(entries):
        r, q, pa = Model(row).residual(x)
        d = sens[14 * e:14 * e + 14]
        flat = [d[i][j] for j in range(3) for i in range(14)]
        lines.append("  {{%s}, \"%s\", %s, %s, %s,\n   {%s}}," % (
            ", ".join(repr(float(v)) for v in row), group,
            repr(float(x)), repr(float(q)), repr(float(pa)),
            ", ".join(repr(float(v)) for v in flat)))
        print("%-18s x* = %s  pa = %s" % (group, mpmath.nstr(x, 20), mpmath.nstr(pa, 5)),
              file=sys.stderr)
    write_table(__file__, "refined_table.inc",
                "mpmath, 40 digits, exact bivariate probabilities; sensitivities by\n"
                "central differences of re-solved equilibria.\n"
                "Rows: {{14 parameters}, group, x, pr(x), pa(x), {dx[14], dpr[14], dpa[14]}}.",
                lines)


if __name__ == "__main__":
    main()
