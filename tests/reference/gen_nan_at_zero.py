#!/usr/bin/env python3
"""Writes nan_at_zero_table.inc: the equilibrium beliefs of parameter sets
whose residual is not a number at belief 0, computed at high precision with
mpmath, independently of the library.

Party B never responds at belief 0 (mvb < mcb, so pr(0) = 0) and party A,
weighing v_A alone, never acts there (mva < msa): g(0) = 0 / 0.  Just above
0 the response is Phi((mvb - mcb) / sqrt(svvb)) > 0, g is defined on
(0, 1] and g(0+) = -posterior < 0 <= g(1).  The equilibrium is the zero of
g on (0, 1], located on a grid from 1e-30 up (exactly one sign change is
required) and refined with mpmath's findroot; the model is mp_model.py.

Each row: {{msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa, mcb, mvb, mwb,
svvb, svwb}, x*, pr(x*), pa(x*), prior}.
"""
import random
import sys

import mpmath
from mpmath import mpf

from gen_equilibrium import draw
from mp_model import Model, write_table


def equilibrium(model):
    assert model.residual(mpf(0))[0] is None, "expected g undefined at 0"
    g = lambda x: model.residual(x)[0]
    grid = [mpf(10) ** -30] + [mpf(i) / 200 for i in range(1, 201)]
    values = [g(x) for x in grid]
    assert values[0] < 0, "expected g < 0 next to 0"
    changes = [i for i in range(1, len(grid)) if (values[i - 1] < 0) != (values[i] < 0)]
    assert len(changes) == 1, "expected exactly one sign change, found %d" % len(changes)
    i = changes[0]
    x = mpmath.findroot(g, (grid[i - 1], grid[i]), solver="anderson", tol=mpf(10) ** -26)
    r, q, pa = model.residual(x)
    assert abs(r) < mpf(10) ** -20
    return x, q, pa


def main():
    rng = random.Random(20261222)
    rows = []
    while len(rows) < 10:
        row = draw(rng, -1)
        row[1] = round(row[0] - rng.uniform(0.05, 1.0), 2)  # mva < msa: A never acts at 0
        rows.append(row)
    out_rows = []
    for row in rows:
        model = Model(row)
        x, q, pa = equilibrium(model)
        outputs = [float(x), float(q), float(pa), float(model.prior())]
        out_rows.append("  {{" + ", ".join(repr(float(v)) for v in row) + "}, " +
                        ", ".join(repr(v) for v in outputs) + "},")
        print("x* = %s" % mpmath.nstr(x, 20), file=sys.stderr)
    write_table(__file__, "nan_at_zero_table.inc",
                "mpmath, 30 digits, exact bivariate probabilities.\nRows: {{14 parameters}, x*, pr(x*), pa(x*), prior}.",
                out_rows)


if __name__ == "__main__":
    main()
