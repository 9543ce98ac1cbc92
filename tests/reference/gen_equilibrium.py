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


def write_equilibria(script, rows, name):
    """Solves each set and writes the table `name` of {{set}, x*, pr, pa,
    prior}, as made by the generator `script`."""
    write_equilibria(__file__, rows, "equilibrium_table.inc")

if __name__ == "__main__":
    main()
