#!/usr/bin/env python3
"""Writes branches_table.inc: branches of equilibria x*(theta) of the
two-party model as one quantity theta moves, and their folds, at high
precision with mpmath, independently of the library.

The model and its exact probabilities are those of mp_model.py, here at 30
digits; g(x; theta) = x - posterior(pr(x)) with the quantity set to theta.

Branches.  On an interval [lo, hi] of theta on which one equilibrium x*(theta)
is an analytic function (no fold inside or near it), x* is given by its
Chebyshev interpolant of degree n - 1 at the n Chebyshev points
theta_k = mid + half cos(pi (k + 1/2) / n), each x*(theta_k) a zero of g
refined by findroot to 1e-28 from its neighbour's.  The interpolant is
checked against exact zeros at five other thetas of the interval; the
largest difference is written beside each row and must stay below 1e-14.
The coefficients are c_j = (2 / n) sum_k x*(theta_k) cos(pi j (k + 1/2) / n),
c_0 halved: p(theta) = sum_j c_j T_j(t), t = (theta - mid) / half.

Folds.  Where two equilibria merge, g = 0 and dg/dx = 0: the 2 x 2 system
in (theta, x) solved by findroot (multidimensional Newton, derivatives by
mpmath.diff) from a nearby guess, to 1e-25.  Beside it the second
derivatives d2g/dx2 and d2g/dx dtheta at the fold (mpmath.diff), against
which the library's finite differences are checked.

Rows:
  branch: {{14 parameters}, quantity, lo, hi, n, max check difference, {c_0 .. c_{n-1}}}
  fold:   {{14 parameters}, quantity, theta, x, g_xx, g_xtheta}
"""
import multiprocessing
import os
import sys

import mpmath
from mpmath import mpf

from mp_model import Model, write_table

DPS = 30
TOL = mpf(10) ** -28

README = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
# The same set with mcb = -0.2, whose pair of lower equilibria appears at a fold
# in svaa and lasts to the end of the valid region (svaa^2 = 3/4).
INTERIOR = list(README)
INTERIOR[9] = -0.2

# The first set of examples/batch.csv: one equilibrium for every svvb.
BATCH = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]

MCB, SVAA, SVVB = 9, 5, 12

# (comment, set, quantity, lo, hi, n, guess of x* at the first node)
BRANCHES = [
    ("README set in mcb: the lower equilibrium", README, MCB, -0.3, 0.3, 32, 0.16),
    ("README set in mcb: the middle one, up to near its fold", README, MCB, -0.3, -0.05, 40, 0.40),
    ("README set in mcb: the upper one, up to near its fold", README, MCB, -0.3, -0.05, 40, 0.67),
    ("batch set in svvb: its one equilibrium", BATCH, SVVB, 0.2, 5.0, 32, 0.6037),
]

# (comment, set, quantity, guess theta, guess x)
FOLDS = [
    ("README set in mcb: the middle and upper equilibria merge", README, MCB, 0.0209, 0.579),
    ("README set in mcb: the lower and middle equilibria merge", README, MCB, -0.481, 0.229),
    ("mcb = -0.2 in svaa: the lower pair appears", INTERIOR, SVAA, 0.0615, 0.377),
]


def setup():
    mpmath.mp.dps = DPS


def model_at(row, q, theta):
    r = [mpf(v) for v in row]
    r[q] = mpf(theta)
    return Model(r)


def zero(row, q, theta, guess):
    m = model_at(row, q, theta)
    g = lambda x: m.residual(x)[0]
    x = mpmath.findroot(g, (mpf(guess), mpf(guess) + mpf(10) ** -4), solver="secant", tol=TOL)
    assert abs(g(x)) < mpf(10) ** -25, (theta, x)
    return x


def nodes(lo, hi, n):
    mid, half = (mpf(lo) + mpf(hi)) / 2, (mpf(hi) - mpf(lo)) / 2
    return [mid + half * mpmath.cos(mpmath.pi * (k + mpf(1) / 2) / n) for k in range(n)]


def clenshaw(c, t):
    b1 = b2 = mpf(0)
    for cj in reversed(c[1:]):
        b1, b2 = 2 * t * b1 - b2 + cj, b1
    return t * b1 - b2 + c[0]


def branch(args):
    setup()
    comment, row, q, lo, hi, n, guess = args
    thetas = nodes(lo, hi, n)
    # Along increasing theta from lo, each zero from the one before.
    order = sorted(range(n), key=lambda k: thetas[k])
    xs = [None] * n
    last = guess
    for k in order:
        xs[k] = zero(row, q, thetas[k], last)
        assert abs(xs[k] - last) < 0.05, "a jump to another equilibrium at %s" % thetas[k]
        last = xs[k]
    c = []
    for j in range(n):
        s = sum(xs[k] * mpmath.cos(mpmath.pi * j * (k + mpf(1) / 2) / n) for k in range(n))
        c.append(s * 2 / n)
    c[0] /= 2
    mid, half = (mpf(lo) + mpf(hi)) / 2, (mpf(hi) - mpf(lo)) / 2
    worst = mpf(0)
    for f in (mpf("0.03"), mpf("0.31"), mpf("0.5"), mpf("0.77"), mpf("0.97")):
        theta = mpf(lo) + f * (mpf(hi) - mpf(lo))
        near = xs[min(range(n), key=lambda k: abs(thetas[k] - theta))]
        worst = max(worst, abs(clenshaw(c, (theta - mid) / half) - zero(row, q, theta, near)))
    assert worst < mpf(10) ** -14, "%s: the interpolant is off by %s" % (comment, worst)
    return "  // %s\n  {{%s}, %d, %r, %r, %d, %.1e, {%s}}," % (
        comment, ", ".join(repr(float(v)) for v in row), q, lo, hi, n, float(worst),
        ", ".join(repr(float(v)) for v in c))


def fold(args):
    setup()
    comment, row, q, theta0, x0 = args

    def g(theta, x):
        return model_at(row, q, theta).residual(x)[0]

    def system(theta, x):
        return [g(theta, x), mpmath.diff(lambda y: g(theta, y), x)]

    theta, x = mpmath.findroot(system, (mpf(theta0), mpf(x0)), tol=mpf(10) ** -50)
    value, slope = system(theta, x)
    assert abs(value) < mpf(10) ** -25 and abs(slope) < mpf(10) ** -20, (value, slope)
    g_xx = mpmath.diff(lambda y: g(theta, y), x, 2)
    g_xt = mpmath.diff(g, (theta, x), (1, 1))
    return "  // %s\n  {{%s}, %d, %r, %r, %r, %r}," % (
        comment, ", ".join(repr(float(v)) for v in row), q, float(theta), float(x),
        float(g_xx), float(g_xt))


def main():
    setup()
    workers = min(6, os.cpu_count() or 1)
    with multiprocessing.Pool(workers, initializer=setup) as pool:
        branch_rows = pool.map(branch, BRANCHES)
        fold_rows = pool.map(fold, FOLDS)
    about = ("mpmath, %d digits, exact bivariate probabilities.\n"
             "Chebyshev interpolants of branches x*(theta), then folds (g = dg/dx = 0).\n"
             "Branch rows: {{14 parameters}, quantity, lo, hi, n, max check difference, {c_0 .. c_{n-1}}}.\n"
             "Fold rows: {{14 parameters}, quantity, theta, x, g_xx, g_xtheta}." % DPS)
    rows = ["#ifdef KZRV_BRANCH_ROWS"] + branch_rows + ["#endif", "#ifdef KZRV_FOLD_ROWS"] + \
        fold_rows + ["#endif"]
    write_table(__file__, "branches_table.inc", about, rows)


if __name__ == "__main__":
    sys.exit(main())
