#!/usr/bin/env python3
"""Writes underflow_table.inc: every equilibrium of parameter sets whose
response probability pr(x) falls below the smallest double on a stretch of
beliefs that holds the prior, computed at high precision with mpmath,
independently of the library.

A seeded family: party B's means spread to +-30 (so that its normal
argument reaches -40 and beyond), A's values moderate, A acting on the means
(mva > msa).  A set is kept when, in double precision, B's argument at the
belief x = prior is below -39 (pr underflows there); half the family has
B's v far below its threshold and w above it, so that pr rises from below
the smallest double to near 1 across the beliefs.  In the model pr is
positive for every x > 0, the joint probabilities tend to their values at
weight 0, and the residual is continuous: its zeros are the equilibria.  The
model is mp_model.py at 40 digits (mpmath's exponent range holds pr down to
1e-6000 and below).  The zeros are found as gen_equilibria.py finds them,
on a grid of 200 intervals from 1e-30 up.

Each row: {{14 parameters}, count, {x, pr(x), pa(x)} x 3} (unused roots 0).
"""
import math
import random
import sys

import mpmath
from mpmath import mpf

from gen_equilibria import equilibria, uniform_grid
from mp_model import Model, write_table

DPS = 40
SEED = 33
WANTED = 10


def prior_float(p):
    msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa = p[:9]
    return 0.5 * math.erfc(-(mwa - maa) / math.sqrt(1 + swwa - 2 * sawa) / math.sqrt(2))


def argument(p, x):
    mcb, mvb, mwb, svvb, svwb = p[9:]
    m = x * mwb + (1 - x) * mvb - mcb
    v = x * x + (1 - x) * (1 - x) * svvb + 2 * x * (1 - x) * svwb
    return m / math.sqrt(v)


def candidate(rng):
    msa = rng.uniform(-1, 0.5)
    mva = msa + rng.uniform(0.05, 1.5)
    maa, mwa = rng.uniform(-1, 1), rng.uniform(-1, 1)
    svva, swwa = rng.uniform(0.3, 2), rng.uniform(0.3, 2)
    svaa = rng.uniform(-0.5, 0.5) * math.sqrt(svva)
    svwa = rng.uniform(-0.5, 0.5) * math.sqrt(svva * swwa)
    sawa = rng.uniform(-0.4, 0.4) * math.sqrt(swwa)
    mcb, mvb, mwb = rng.uniform(-30, 30), rng.uniform(-30, 30), rng.uniform(-30, 30)
    if rng.random() < 0.5:
        # B's response rising from below the smallest double to near 1
        # across the beliefs: v_B far below the threshold, w_B above it.
        mcb = rng.uniform(-5, 5)
        mvb, mwb = mcb - rng.uniform(25, 30), mcb + rng.uniform(0, 30)
    svvb = rng.uniform(0.2, 2)
    svwb = rng.uniform(-0.5, 0.5) * math.sqrt(svvb)
    return [round(v, 6) for v in (msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa,
                                  mcb, mvb, mwb, svvb, svwb)]


def main():
    mpmath.mp.dps = DPS
    rng = random.Random(SEED)
    rows, kept = [], 0
    grid = [mpf(0), mpf(10) ** -30] + uniform_grid(mpf(0), mpf(1), 200)[1:]
    while kept < WANTED:
        p = candidate(rng)
        if not argument(p, prior_float(p)) < -39:
            continue
        model = Model(p)
        roots = equilibria(model, grid)
        if not 1 <= len(roots) <= 3:
            continue
        kept += 1
        cells = []
        for i in range(3):
            x, q, pa = roots[i] if i < len(roots) else (0, 0, 0)
            cells.append("{%s, %s, %s}" % tuple(repr(float(v)) for v in (x, q, pa)))
        rows.append("  {{%s}, %d, {%s}}," % (", ".join(repr(float(v)) for v in p), len(roots),
                                            ", ".join(cells)))
        print("prior %.6f, %d roots: %s" % (prior_float(p), len(roots),
                                             ", ".join(mpmath.nstr(r[0], 15) + " (pr " + mpmath.nstr(r[1], 5) + ")"
                                                       for r in roots)), file=sys.stderr)
    write_table(__file__, "underflow_table.inc",
                "mpmath, 40 digits, exact bivariate probabilities.\n"
                "Rows: {{14 parameters}, count, {{x, pr(x), pa(x)} x 3}}.", rows)


if __name__ == "__main__":
    main()
