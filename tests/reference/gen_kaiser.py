#!/usr/bin/env python3
"""Writes kaiser_table.inc: symmetric matrices and their eigenvalues.

Each row is {n, {a(1,1), a(2,1), ..., a(n,n)} by columns, {l_1, ..., l_n}}
with the eigenvalues of the matrix (signed) ordered by non-increasing
absolute value, computed by mpmath.eigsy at 60 digits and rounded to double.
The matrix entries are doubles and are taken exactly.

Families, each of order 3 and of order 5:
  general   entries uniform in (-1, 1): indefinite
  cov       B B^T / k for B with k standard normal columns: positive definite
  model     covariance of (v, a, w) with var a = 1, as the validation builds it
  spread    Q diag(l) Q^T with |l| spread over 1e-8 .. 1e3, mixed signs
"""
import random

import mpmath

from mp_model import write_table

mpmath.mp.dps = 60
rng = random.Random(20240604)


def sym_from_lower(n, f):
    a = [[0.0] * n for _ in range(n)]
    for j in range(n):
        for i in range(j, n):
            a[i][j] = a[j][i] = f(i, j)
    return a


def general(n):
    return sym_from_lower(n, lambda i, j: rng.uniform(-1.0, 1.0))


def cov(n):
    k = n + rng.randint(0, 3)
    b = [[rng.gauss(0.0, 1.0) for _ in range(k)] for _ in range(n)]
    return sym_from_lower(n, lambda i, j: sum(b[i][t] * b[j][t] for t in range(k)) / k)


def model(n):
    # Standard deviations and correlations of (v, a, w) with sd(a) = 1; for
    # n = 5 two more variables of the same kind are appended.
    # The correlations are drawn independently, so some of these matrices
    # are indefinite.
    sd = [rng.uniform(0.1, 3.0) for _ in range(n)]
    sd[1] = 1.0
    r = sym_from_lower(n, lambda i, j: 1.0 if i == j else rng.uniform(-0.9, 0.9))
    return sym_from_lower(n, lambda i, j: 1.0 if (i, j) == (1, 1) else sd[i] * sd[j] * r[i][j])


def random_orthogonal(n):
    # Gram-Schmidt on a Gaussian matrix, in mpmath, then rounded.
    cols = []
    for _ in range(n):
        v = [mpmath.mpf(rng.gauss(0.0, 1.0)) for _ in range(n)]
        for c in cols:
            d = sum(v[i] * c[i] for i in range(n))
            v = [v[i] - d * c[i] for i in range(n)]
        nv = mpmath.sqrt(sum(x * x for x in v))
        cols.append([x / nv for x in v])
    return cols


def spread(n):
    q = random_orthogonal(n)
    l = [rng.choice((-1, 1)) * 10 ** rng.uniform(-8, 3) for _ in range(n)]
    l[0] = abs(l[0]) * 1e3 / max(abs(x) for x in l)
    return sym_from_lower(n, lambda i, j: float(sum(q[t][i] * l[t] * q[t][j] for t in range(n))))


def eigenvalues(a):
    n = len(a)
    m = mpmath.matrix(n, n)
    for i in range(n):
        for j in range(n):
            m[i, j] = mpmath.mpf(a[i][j])
    e, _ = mpmath.eigsy(m)
    return sorted((e[i] for i in range(n)), key=lambda x: -abs(x))


rows = []
for n in (3, 5):
    for family in (general, cov, model, spread):
        for _ in range(12):
            a = family(n)
            ev = eigenvalues(a)
            entries = ", ".join(repr(a[i][j]) for j in range(n) for i in range(n))
            evs = ", ".join(repr(float(x)) for x in ev)
            rows.append("  {%d, {%s},\n   {%s}}, // %s" % (n, entries, evs, family.__name__))

write_table(__file__, "kaiser_table.inc",
            "mpmath.eigsy, 60 digits.  Rows: {n, matrix by columns,\n"
            "eigenvalues by non-increasing absolute value}.", rows)
