#!/usr/bin/env python3
"""Writes tvnd_table.inc and trivariate_hard_table.inc: P(X1 < h1, X2 < h2,
X3 < h3) at high precision.

Rows are {{h1, h2, h3}, {r21, r31, r32}, P} with r21 = corr(X2, X1),
r31 = corr(X3, X1), r32 = corr(X3, X2), P rounded to double.

Method (mpmath, 40 digits): mp_model.trivariate, Plackett's identity,
independent of the library's, which conditions on one variable; checked
against the exact reduction where two variables coincide or are opposite
and against the orthant formula at zero limits.

trivariate_hard_table.inc holds the cases that are hard for a double
method: a correlation within 1e-4 to 1e-8 of +-1, nearly singular and
singular matrices, and limits in the tails.  Each value is also computed
by conditioning on one variable (an outer integral of a bivariate
probability), independent of the path of Plackett's identity, and the two
must agree to 1e-24.
"""
import itertools
import math
import random

import mpmath
from mpmath import mpf

from mp_model import Phi, density, plackett_upper, trivariate, write_table

mpmath.mp.dps = 40

INF = float("inf")


def permuted(case, perm):
    """Variable m of the result is variable perm[m] of case."""
    h, (r21, r31, r32) = case[:3], case[3:]
    R = [[1, r21, r31], [r21, 1, r32], [r31, r32, 1]]
    hp = [h[perm[m]] for m in range(3)]
    return (hp[0], hp[1], hp[2], R[perm[1]][perm[0]], R[perm[2]][perm[0]], R[perm[2]][perm[1]])


cases = []


def add(*c):
    cases.append(tuple(float(x) for x in c))


def add_all_permutations(*c):
    for perm in itertools.permutations(range(3)):
        add(*permuted(c, perm))


# Random positive definite cases, limits in [-4, 4], any correlations.
rng = random.Random(20261222)
for _ in range(120):
    r21 = round(rng.uniform(-0.995, 0.995), 3)
    r31 = round(rng.uniform(-0.995, 0.995), 3)
    mid = r21 * r31
    half = 0.98 * math.sqrt((1 - r21 * r21) * (1 - r31 * r31))
    r32 = round(rng.uniform(mid - half, mid + half), 3)
    assert 1 - r21 * r21 - r31 * r31 - r32 * r32 + 2 * r21 * r31 * r32 > 0
    add(*(round(rng.uniform(-4, 4), 2) for _ in range(3)), r21, r31, r32)
# Centre: 1/4 at zero limits with correlations 1/2.
add(0, 0, 0, 0.5, 0.5, 0.5)
add(0, 0, 0, -0.3, 0.2, 0.4)
# Zero correlations: the product of the three Phi.
for h in ((0.3, -1.2, 2.0), (-2.5, 1.0, -0.7), (4.0, 3.0, 5.0), (-6.0, 0.5, 1.0)):
    add(*h, 0, 0, 0)
# General cases: mixed signs, negative and strong correlations, all orders
# of the limits' magnitudes.
add_all_permutations(1.0, -0.5, 0.3, 0.6, 0.3, 0.1)
add_all_permutations(-1.2, 0.8, 2.1, -0.4, 0.5, -0.6)
add_all_permutations(2.5, -3.0, 1.5, 0.95, -0.9, -0.92)
add_all_permutations(0.4, 0.1, -0.2, 0.99, 0.98, 0.975)
add(-2.0, -1.5, -3.0, 0.7, 0.7, 0.7)
add(3.0, 2.0, 1.0, -0.45, -0.45, -0.1)
add(0.5, 0.2, -0.8, -0.7, -0.6, 0.3)
add(-0.2, -4.0, 0.9, 0.2, 0.8, 0.35)
add(5.0, -0.1, 0.05, 0.5, -0.5, 0.5)
add(-7.0, -0.5, 0.5, 0.9, 0.1, 0.3)
add(0.0, 1.3, -0.6, 0.0, 0.8, 0.0)
add(6.0, 6.5, 7.0, 0.3, 0.2, 0.1)
add(-3.5, -3.5, -3.5, 0.9, 0.9, 0.9)
# Ties in the reordering: variable 2 before 3 before 1, of either sign.
add(1.0, 1.0, 1.0, 0.3, 0.4, 0.5)
add(-1.0, 1.0, -1.0, 0.3, -0.4, 0.5)
add(1.5, -1.5, 0.5, 0.6, 0.2, -0.3)
add(0.5, 2.0, -2.0, -0.2, 0.4, 0.6)
add(-2.0, 0.5, 2.0, 0.1, 0.7, -0.2)
add(2.0, 2.0, 2.0, -0.4, -0.4, -0.1)
# Around the cut at 8.5 on either side.
for big in (8.4, 8.5, 8.6, 9.0, 12.0, -8.4, -8.5, -8.6, -9.0):
    add(big, 0.5, -0.3, 0.4, -0.2, 0.6)
    add(0.2, big, -1.0, -0.5, 0.3, 0.1)
    add(-0.7, 1.1, big, 0.2, 0.9, -0.1)
# A correlation of magnitude 1 of the first variable (after the
# reordering) with another: the two variables coincide or are opposite.
add(2.0, 0.5, -0.3, 1.0, 0.4, 0.4)
add(2.0, 0.5, -0.3, -1.0, 0.4, -0.4)
add(-2.0, 0.5, -0.3, 1.0, 0.4, 0.4)
add(-2.0, 0.5, 1.3, -1.0, 0.4, -0.4)
add(-2.0, -2.5, 1.3, 1.0, -0.3, -0.3)      # X2 = X1 first, |h2| largest
add(0.3, -0.2, 1.5, 0.2, -1.0, -0.2)
add(0.3, -0.2, -1.5, 0.6, 1.0, 0.6)
add(0.3, 0.9, -1.5, -0.5, -1.0, 0.5)
add(-1.5, 0.9, 1.4, 0.5, -1.0, -0.5)       # empty interval for X1
add(1.0, 0.5, -0.2, 1.0, 1.0, 1.0)         # all three coincide
add(-1.0, 0.5, -0.2, 1.0, -1.0, -1.0)
add(1.0, -0.5, -0.2, -1.0, -1.0, 1.0)
add(1.0, 0.5, 0.2, -1.0, -1.0, 1.0)
add(0.0, 0.0, 0.0, 1.0, 0.5, 0.5)
add(7.0, 1.0, 2.0, -1.0, 0.0, 0.0)
# A correlation of magnitude 1 between the second and third variables.
add(2.0, 0.5, -0.3, 0.4, 0.4, 1.0)
add(-2.0, 0.5, 0.3, 0.4, -0.4, -1.0)
# Infinite limits: -inf gives 0, +inf drops its variable.
add(INF, 0.3, -0.2, 0.4, 0.5, 0.6)
add(0.3, INF, -0.2, 0.4, 0.5, 0.6)
add(0.3, -0.2, INF, 0.4, 0.5, 0.6)
add(INF, INF, -0.2, 0.4, 0.5, 0.6)
add(INF, 1.2, INF, 0.4, 0.5, 0.6)
add(-0.7, INF, INF, 0.4, 0.5, 0.6)
add(INF, INF, INF, 0.4, 0.5, 0.6)
add(-INF, 0.3, -0.2, 0.4, 0.5, 0.6)
add(0.3, -INF, 2.0, 0.4, 0.5, 0.6)
add(0.3, 2.0, -INF, 0.4, 0.5, 0.6)
add(INF, -INF, 2.0, 0.4, 0.5, 0.6)
add(-INF, 3.0, INF, 0.4, 0.5, 0.6)
add(INF, INF, -INF, 0.4, 0.5, 0.6)
add(-INF, -INF, -INF, 0.4, 0.5, 0.6)
add(INF, 0.3, -0.2, 1.0, 0.5, 0.5)
add(0.3, INF, -0.2, 0.4, -1.0, -0.4)


def fmt(x):
    if x == INF:
        return "inf"
    if x == -INF:
        return "-inf"
    return repr(x)


rows = []
for c in cases:
    p = trivariate(c[:3], *c[3:])
    rows.append("  {{%s}, {%s}, %s}," % (", ".join(fmt(x) for x in c[:3]),
                                         ", ".join(fmt(x) for x in c[3:]), repr(float(p))))

write_table(__file__, "tvnd_table.inc",
            "mpmath, 40 digits, Plackett's identity.  Rows: {{h1, h2, h3}, {r21, r31, r32}, P}.",
            rows)


def lower_bivariate(h, k, r):
    if r >= 1:
        return Phi(min(h, k))
    if r <= -1:
        return max(mpf(0), Phi(h) - Phi(-k))
    return plackett_upper(-h, -k, r)


def conditioned(h, R):
    """P by an outer integral over the variable m least correlated with the
    others: int_-inf^h_m phi(x) P(X_i < h_i, X_j < h_j | X_m = x) dx."""
    m = min(range(3), key=lambda v: max(abs(R[v][j]) for j in range(3) if j != v))
    i, j = [v for v in range(3) if v != m]
    ri, rj = R[i][m], R[j][m]
    si, sj = mpmath.sqrt((1 - ri) * (1 + ri)), mpmath.sqrt((1 - rj) * (1 + rj))
    rho = max(mpf(-1), min(mpf(1), (R[i][j] - ri * rj) / (si * sj)))

    def f(x):
        return density(x) * lower_bivariate((h[i] - ri * x) / si, (h[j] - rj * x) / sj, rho)

    kinks = {mpf(v) for v in (-40, -12, -6, -3, -1, 0, 1, 3, 6)}
    if ri != 0:
        kinks.add(h[i] / ri)
    if rj != 0:
        kinks.add(h[j] / rj)
    # Where the two conditional limits meet (or meet after reflection): the
    # bivariate probability's kink when rho = +-1, its steepest place near it.
    for sign in (1, -1):
        slope = ri * sj - sign * rj * si
        if slope != 0:
            kinks.add((h[i] * sj - sign * h[j] * si) / slope)
    pts = [-mpmath.inf] + sorted(p for p in kinks if p < h[m]) + [h[m]]
    return mpmath.quad(f, pts, maxdegree=8)


hard = []


def add_hard(h, r):
    r21, r31, r32 = r
    det = 1 - r21 * r21 - r31 * r31 - r32 * r32 + 2 * r21 * r31 * r32
    assert det > -1e-15, (h, r)
    hard.append((tuple(float(x) for x in h), tuple(float(x) for x in r)))


for near in (1e-4, 1e-6, 1e-8):
    one = 1 - near
    add_hard((0.4, 0.1, -0.2), (one, 0.6, 0.6))
    add_hard((-1.3, 0.7, 0.2), (-one, 0.3, -0.3))
    add_hard((0.9, 0.8, -0.5), (0.5, one, 0.5))
    add_hard((1.0, -0.4, 2.2), (0.999, one, 0.999))
    add_hard((-0.5, -0.5, -0.5), (one, one, one))
# Nearly singular and singular matrices (det from 1e-7 to 0).
add_hard((0.5, -0.3, 1.0), (0.5, 0.5, -0.5))
add_hard((0.5, -0.3, 1.0), (0.5, 0.5, -0.4999999))
add_hard((-0.2, 0.6, 0.3), (0.6, 0.8, 0.96))
add_hard((-0.2, 0.6, 0.3), (0.6, 0.8, 0.9599))
add_hard((1.5, 1.0, -1.0), (-0.7, 0.7, -0.98))
add_hard((2.0, -1.0, 0.5), (0.8, -0.6, -0.48))
# Tails: small probabilities with strong and mixed correlations.
add_hard((-5.0, -6.0, -5.5), (0.9, 0.8, 0.85))
add_hard((-7.5, -1.0, 2.0), (0.3, -0.2, 0.1))
add_hard((-4.0, 4.0, -4.0), (-0.95, 0.9, -0.9))
add_hard((6.0, 7.0, -8.0), (0.99, -0.5, -0.5))
add_hard((-3.0, -3.0, -3.0), (-0.45, -0.45, -0.1))
add_hard((-9.0, -9.5, -10.0), (0.999, 0.998, 0.997))
add_hard((3.0, -2.0, 2.5), (0.9999, -0.9, -0.9))

hard_rows = []
for h, r in hard:
    p = trivariate(h, *r)
    hm = [mpf(x) for x in h]
    R = [[mpf(1), mpf(r[0]), mpf(r[1])], [mpf(r[0]), mpf(1), mpf(r[2])], [mpf(r[1]), mpf(r[2]), mpf(1)]]
    q = conditioned(hm, R)
    if abs(p - q) > mpf("1e-24"):
        raise RuntimeError("the two integrals disagree at %r: %s vs %s" % ((h, r), p, q))
    hard_rows.append("  {{%s}, {%s}, %s}," % (", ".join(fmt(x) for x in h),
                                             ", ".join(fmt(x) for x in r), repr(float(p))))

write_table(__file__, "trivariate_hard_table.inc",
            "mpmath, 40 digits, Plackett's identity checked against conditioning on one variable.\n"
            "Rows: {{h1, h2, h3}, {r21, r31, r32}, P}.",
            hard_rows)
