#!/usr/bin/env python3
"""Writes equilibrium_table.inc: equilibrium beliefs of the two-party model
computed at high precision with mpmath, independently of the library.

The model and its exact probabilities are those of mp_model.py.  The
equilibrium x* is the zero of g on (0, 1], located on a grid (exactly one sign change is required) and refined with
mpmath's findroot.  The parameter sets are drawn from a fixed seed so that
A's covariance is positive definite and every correlation is well inside
(-1, 1); the rows cover pr(0) = 1, 1/2 and 0 (the last with mva > msa, so
that g is finite at 0).

Each row: {{msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa, mcb, mvb, mwb,
svvb, svwb}, x*, pr(x*), pa(x*), prior}.
"""
import random
import sys

import mpmath
from mpmath import mpf

from mp_model import Model, write_table


def equilibrium(model):
    """The one zero of g on (0, 1], for a g finite at 0 or undefined there."""
    g = lambda x: model.residual(x)[0]
    nan_at_zero = g(mpf(0)) is None
    first = [mpf(10) ** -30] if nan_at_zero else []
    grid = first + [mpf(i) / 200 for i in range(1, 201)]
    values = [g(x) for x in grid]
    assert None not in values, "residual undefined at a never-acting A"
    assert values[0] < 0 and (nan_at_zero or g(mpf(0)) < 0), "expected g < 0 next to 0"
    changes = [i for i in range(1, len(grid)) if (values[i - 1] < 0) != (values[i] < 0)]
    assert len(changes) == 1, "expected exactly one sign change, found %d" % len(changes)
    i = changes[0]
    x = mpmath.findroot(g, (grid[i - 1], grid[i]), solver="anderson", tol=mpf(10) ** -26)
    r, q, pa = model.residual(x)
    assert abs(r) < mpf(10) ** -20
    return x, q, pa


def draw(rng, mvb_vs_mcb):
    while True:
        B = [[rng.uniform(-1, 1) for _ in range(3)] for _ in range(3)]
        S0 = [[sum(B[i][k] * B[j][k] for k in range(3)) + (0.15 if i == j else 0) for j in range(3)]
              for i in range(3)]
        scale = S0[1][1]
        S = [[round(S0[i][j] / scale, 3) for j in range(3)] for i in range(3)]
        S[1][1] = 1.0
        eig = mpmath.eigsy(mpmath.matrix(S))[0]
        corr_ok = all(abs(S[i][j]) / (S[i][i] * S[j][j]) ** 0.5 < 0.95 for i in range(3) for j in range(i))
        if min(eig) > 0.02 and corr_ok and S[0][0] > 0.05 and S[2][2] > 0.05:
            break
    msa, mva, maa, mwa = (round(rng.uniform(-1, 1), 2) for _ in range(4))
    mcb = round(rng.uniform(-1, 1), 2)
    if mvb_vs_mcb > 0:
        mvb = round(mcb + rng.uniform(0.05, 1.0), 2)
    elif mvb_vs_mcb < 0:
        mvb = round(mcb - rng.uniform(0.05, 1.0), 2)
        mva = round(msa + rng.uniform(0.05, 1.0), 2)  # g(0) finite: A acts on v_A alone
    else:
        mvb = mcb
    mwb = round(rng.uniform(-1, 1.5), 2)
    svvb = round(rng.uniform(0.2, 2.0), 3)
    svwb = round(rng.uniform(-0.85, 0.85) * svvb ** 0.5, 3)
    return [msa, mva, maa, mwa, S[0][0], S[0][1], S[0][2], S[1][2], S[2][2],
            mcb, mvb, mwb, svvb, svwb]


def write_equilibria(script, rows, name):
    """Solves each set and writes the table `name` of {{set}, x*, pr, pa,
    prior}, as made by the generator `script`."""
    out_rows = []
    for row in rows:
        model = Model(row)
        x, q, pa = equilibrium(model)
        outputs = [float(x), float(q), float(pa), float(model.prior())]
        out_rows.append("  {{" + ", ".join(repr(float(v)) for v in row) + "}, " +
                        ", ".join(repr(v) for v in outputs) + "},")
        print("x* = %s" % mpmath.nstr(x, 20), file=sys.stderr)
    write_table(script, name,
                "mpmath, 30 digits, exact bivariate probabilities.\nRows: {{14 parameters}, x*, pr(x*), pa(x*), prior}.",
                out_rows)


def main():
    rng = random.Random(20240605)
    rows = [
        # a hand-made set: symmetric A, B responds more as it believes f
        [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0],
    ]
    for kind in [1, 1, 1, 1, 1, 0, 0, 0, -1, -1, -1, -1]:
        rows.append(draw(rng, kind))
    write_equilibria(__file__, rows, "equilibrium_table.inc")


if __name__ == "__main__":
    main()
