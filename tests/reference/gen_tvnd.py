#!/usr/bin/env python3
"""Writes tvnd_table.inc: P(X1 < h1, X2 < h2, X3 < h3) at high precision.

Rows are {{h1, h2, h3}, {r21, r31, r32}, P} with r21 = corr(X2, X1),
r31 = corr(X3, X1), r32 = corr(X3, X2), P rounded to double.

Method (mpmath, 40 digits), independent of the library's, which conditions
on one variable: Plackett's identity.  For a correlation matrix R and
limits h, dP/dr_ij = phi2(h_i, h_j; r_ij) P(X_k < h_k | X_i = h_i, X_j = h_j),
the density of the pair times a univariate conditional probability.  Along
the path R(t) = t R (off the diagonal), from independence at t = 0,
  P(R) = Phi(h1) Phi(h2) Phi(h3)
       + int_0^1 sum_{i<j} r_ij phi2(h_i, h_j; t r_ij) Phi((h_k - m(t)) / s(t)) dt,
with m(t), s(t) the conditional mean and standard deviation of X_k, in
closed form.  The integrand is smooth on [0, 1), with an integrable endpoint
singularity at t = 1 when R is singular, which tanh-sinh quadrature takes.
Two variables that coincide or are opposite (|r| = 1) are also computed by
their exact reduction to a bivariate probability, and the two results must
agree; so must zero limits with the orthant formula
1/8 + (asin r21 + asin r31 + asin r32) / (4 pi).
(A nested quadrature conditioning on X3, run once on three of the general
cases, matched these values to 25 digits.)
A limit of -inf gives 0 and a limit of +inf drops its variable; bivariate
probabilities use the same identity in two dimensions,
Phi2(a, b; r) = Phi(a) Phi(b) + int_0^r phi2(a, b; u) du.
"""
import itertools
import math
import os
import random
import sys

import mpmath
from mpmath import mpf

mpmath.mp.dps = 40

INF = float("inf")
inf = mpmath.inf


def Phi(x):
    if x == inf:
        return mpf(1)
    if x == -inf:
        return mpf(0)
    return mpmath.ncdf(x)


def phi2(a, b, r):
    q = 1 - r * r
    return mpmath.exp(-(a * a - 2 * r * a * b + b * b) / (2 * q)) / (2 * mpmath.pi * mpmath.sqrt(q))


def biv(a, b, r):
    """P(Y1 < a, Y2 < b), standard normal with correlation r."""
    if a == -inf or b == -inf:
        return mpf(0)
    if a == inf:
        return Phi(b)
    if b == inf:
        return Phi(a)
    if r >= 1:
        return Phi(min(a, b))
    if r <= -1:
        return max(mpf(0), Phi(a) - Phi(-b))
    base = Phi(a) * Phi(b)
    if r == 0:
        return base
    return base + mpmath.quad(lambda u: phi2(a, b, u), [0, r])


def plackett(h, R):
    def dP(t):
        total = mpf(0)
        for i, j, k in ((0, 1, 2), (0, 2, 1), (1, 2, 0)):
            rij = R[i][j]
            if rij == 0:
                continue
            r, rki, rkj = t * rij, t * R[k][i], t * R[k][j]
            q = 1 - r * r
            m = ((rki - r * rkj) * h[i] + (rkj - r * rki) * h[j]) / q
            v = 1 - (rki * rki + rkj * rkj - 2 * r * rki * rkj) / q
            if v <= 0:
                cond = mpf(1) if h[k] > m else mpf(0)
            else:
                cond = Phi((h[k] - m) / mpmath.sqrt(v))
            total += rij * phi2(h[i], h[j], r) * cond
        return total

    base = Phi(h[0]) * Phi(h[1]) * Phi(h[2])
    if all(R[i][j] == 0 for i, j in ((0, 1), (0, 2), (1, 2))):
        return base
    return base + mpmath.quad(dP, [0, 1])


def reduced(h, R):
    """Exact reduction when some pair coincides or is opposite."""
    for i, j, k in ((0, 1, 2), (0, 2, 1), (1, 2, 0)):
        s = R[i][j]
        if abs(s) != 1:
            continue
        if s > 0:  # X_j = X_i
            return biv(min(h[i], h[j]), h[k], R[i][k])
        if not h[i] > -h[j]:  # X_j = -X_i: -h_j < X_i < h_i
            return mpf(0)
        return max(mpf(0), biv(h[i], h[k], R[i][k]) - biv(-h[j], h[k], R[i][k]))
    return None


def trivariate(h, r21, r31, r32):
    h = [mpf(x) if math.isfinite(x) else (inf if x > 0 else -inf) for x in h]
    R = [[mpf(1), mpf(r21), mpf(r31)],
         [mpf(r21), mpf(1), mpf(r32)],
         [mpf(r31), mpf(r32), mpf(1)]]
    if any(x == -inf for x in h):
        return mpf(0)
    keep = [m for m in range(3) if h[m] != inf]
    if len(keep) == 0:
        return mpf(1)
    if len(keep) == 1:
        return Phi(h[keep[0]])
    if len(keep) == 2:
        return biv(h[keep[0]], h[keep[1]], R[keep[0]][keep[1]])
    p = plackett(h, R)
    q = reduced(h, R)
    if q is not None and abs(p - q) > mpf("1e-20"):
        raise SystemExit("reduction disagrees at %r: %s vs %s" % ((h, r21, r31, r32), p, q))
    value = q if q is not None else p
    if all(x == 0 for x in h):
        o = mpf(1) / 8 + (mpmath.asin(R[0][1]) + mpmath.asin(R[0][2]) + mpmath.asin(R[1][2])) / (4 * mpmath.pi)
        if abs(value - o) > mpf("1e-30"):
            raise SystemExit("orthant formula disagrees at %r: %s vs %s" % ((r21, r31, r32), value, o))
    return value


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

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tvnd_table.inc")
with open(out, "w") as f:
    f.write("// Generated by gen_tvnd.py (mpmath, 40 digits, Plackett): {{h1, h2, h3}, {r21, r31, r32}, P}.\n")
    f.write("\n".join(rows))
    f.write("\n")
print("wrote", len(rows), "rows to", out, file=sys.stderr)
