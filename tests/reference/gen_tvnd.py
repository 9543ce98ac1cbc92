#!/usr/bin/env python3
"""Writes tvnd_table.inc: P(X1 < h1, X2 < h2, X3 < h3) at high precision.

Rows are {{h1, h2, h3}, {r21, r31, r32}, P} with r21 = corr(X2, X1),
r31 = corr(X3, X1), r32 = corr(X3, X2), P rounded to double.

Method (mpmath, 40 digits): mp_model.trivariate, Plackett's identity,
independent of the library's, which conditions on one variable; checked
against the exact reduction where two variables coincide or are opposite
and against the orthant formula at zero limits.
"""
import itertools
import math
import random

import mpmath

from mp_model import trivariate, write_table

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
