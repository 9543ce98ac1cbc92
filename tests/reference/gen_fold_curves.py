#!/usr/bin/env python3
"""Writes fold_curves_table.inc: fold points, cusps and equilibrium counts
of the two-party model in planes of two quantities, at high precision with
mpmath, independently of the library.

The model is that of mp_model.py, here at 30 digits; g(x) = x - posterior.

Folds on a line.  With one quantity fixed (the edge of a rectangle) a fold
solves g = 0, dg/dx = 0 in (the other quantity, x): findroot from a nearby
guess, derivatives by mpmath.diff, to 1e-25.  The map's curves end on the
edges of its rectangle exactly at such folds.

Cusps.  g = dg/dx = d2g/dx2 = 0 in (theta1, theta2, x): findroot from a
nearby guess, to 1e-20.

Counts.  The number of equilibria at a point of a plane: the sign changes
of g over 600 beliefs (Chebyshev-spaced, denser at both ends) in
[1e-9, 1]; the points lie well inside their regions, where the roots are
far apart.

Rows:
  fold:  {kind 0, {14 parameters}, fixed quantity, its value, free quantity, theta, x}
  cusp:  {kind 1, {14 parameters}, quantity 1, quantity 2, theta1, theta2, x}
  count: {kind 2, {14 parameters}, quantity 1, quantity 2, theta1, theta2, count}
"""
import multiprocessing

import mpmath
from mpmath import mpf

from mp_model import Model, write_table

DPS = 30
SET = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
MAA, MCB, MVB = 2, 9, 10

# (fixed quantity, value, free quantity, guess of the free quantity, guess of x)
FOLDS = [
    (MVB, -2.0, MCB, -0.3833, 0.6101),
    (MCB, -1.0, MVB, -1.6653, 0.2114),
    (MVB, -0.5, MCB, 0.23666, 0.55724),
    (MVB, -1.5, MCB, -0.18510, 0.59653),
    (MVB, -1.5, MCB, -0.86999, 0.21518),
    (MVB, -0.5, MCB, -0.10042, 0.24979),
]
# (quantity 1, quantity 2, guess of theta1, theta2, x)
CUSPS = [
    (MCB, MVB, 1.07169, 1.22638, 0.44987),
    (MAA, MCB, 1.16268, -0.97622, 0.18308),
    (MAA, MCB, -1.85325, 0.73630, 0.82385),
]
# (quantity 1, quantity 2, theta1, theta2)
COUNTS = [
    (MCB, MVB, -0.2, -1.0), (MCB, MVB, 0.3, -1.0), (MCB, MVB, -0.9, -1.9),
    (MCB, MVB, -0.6, -1.9), (MCB, MVB, 1.0, 1.0), (MCB, MVB, 2.0, 2.5),
    (MCB, MVB, 0.6, 0.4), (MCB, MVB, -0.5, 0.5),
    (MAA, MCB, -0.35, -0.12), (MAA, MCB, 0.0, -0.4), (MAA, MCB, 2.5, 2.5),
    (MAA, MCB, -2.5, -2.5),
]


def setup():
    mpmath.mp.dps = DPS


def model(values):
    return Model([mpf(v) for v in values])


def g_at(assign, x):
    v = list(SET)
    for q, theta in assign:
        v[q] = theta
    return model(v).residual(x)[0]


def fold(args):
    setup()
    qf, value, q, theta0, x0 = args

    def system(theta, x):
        f = lambda y: g_at([(qf, mpf(value)), (q, theta)], y)
        return [f(x), mpmath.diff(f, x)]

    theta, x = mpmath.findroot(system, (mpf(theta0), mpf(x0)), tol=mpf(10) ** -50)
    r, rx = system(theta, x)
    assert abs(r) < mpf(10) ** -25 and abs(rx) < mpf(10) ** -20, (r, rx)
    return "  {0, {%s}, %d, %r, %d, %r, %r}," % (
        ", ".join(repr(v) for v in SET), qf, value, q, float(theta), float(x))


def cusp(args):
    setup()
    q1, q2, t10, t20, x0 = args

    def system(t1, t2, x):
        f = lambda y: g_at([(q1, t1), (q2, t2)], y)
        return [f(x), mpmath.diff(f, x), mpmath.diff(f, x, 2)]

    t1, t2, x = mpmath.findroot(system, (mpf(t10), mpf(t20), mpf(x0)), tol=mpf(10) ** -40)
    r = system(t1, t2, x)
    assert all(abs(v) < mpf(10) ** -15 for v in r), r
    return "  {1, {%s}, %d, %d, %r, %r, %r}," % (
        ", ".join(repr(v) for v in SET), q1, q2, float(t1), float(t2), float(x))


def count(args):
    mpmath.mp.dps = 20
    q1, q2, t1, t2 = args
    v = list(SET)
    v[q1], v[q2] = t1, t2
    m = model(v)
    n = 600
    xs = [mpf("1e-9")] + [(1 - mpmath.cos(mpmath.pi * k / n)) / 2 for k in range(1, n + 1)]
    signs = []
    for x in xs:
        g = m.residual(x)[0]
        signs.append(0 if g is None or g == 0 else (1 if g > 0 else -1))
    changes = sum(1 for a, b in zip(signs, signs[1:]) if a * b < 0)
    assert 0 not in signs, "a belief with g = 0 exactly"
    return "  {2, {%s}, %d, %d, %r, %r, %d}," % (
        ", ".join(repr(v) for v in SET), q1, q2, t1, t2, changes)


if __name__ == "__main__":
    jobs = [(fold, a) for a in FOLDS] + [(cusp, a) for a in CUSPS] + [(count, a) for a in COUNTS]
    with multiprocessing.Pool() as pool:
        results = [pool.apply_async(f, (a,)) for f, a in jobs]
        rows = [r.get() for r in results]
    write_table(__file__, "fold_curves_table.inc",
                "mpmath, 30 digits.  Rows: {kind, {14 parameters}, ...}; kind 0 a fold on\n"
                "an edge {fixed q, value, free q, theta, x}, 1 a cusp {q1, q2, theta1, theta2,\n"
                "x}, 2 an equilibrium count {q1, q2, theta1, theta2, count}.",
                rows)
