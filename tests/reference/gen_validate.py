#!/usr/bin/env python3
"""Writes validate_table.inc: parameter sets with their validation codes,
decided at high precision with mpmath, independently of the library.

The rules, in their order (a later failing test replaces the code, -1
skips the bound tests, -7 replaces every code):
  -1  svva < 0, swwa < 0 or svvb < 0
  -2  svva = 0 with svaa or svwa not 0
  -3  |svaa / sqrt(svva)| > 1            (svva not 0)
  -4  |svwa / sqrt(swwa svva)| > 1       (svva not 0)
  -5  |sawa / sqrt(swwa)| > 1
  -6  |svwb / sqrt(svvb)| > 1
  -7  party A's matrix [[svva, svaa, svwa], [svaa, 1, sawa], [svwa, sawa, swwa]]
      has an eigenvalue below 0 (mpmath.eigsy, 50 digits)
A quotient with a zero root fails its test when the covariance is not 0
(it is infinite) and passes when it is 0 as well.  The values are doubles,
taken exactly.  A set is kept only if every quotient lies at least 1e-9
(relative) from its bound and the smallest eigenvalue at least 1e-9 of the
largest from 0, so that no rounding of a double evaluation can decide
otherwise; singular matrices are left out (their sign is the method's).

Sets: party A's covariance B B^T + 0.1 I scaled to var a = 1 and party B's
moments drawn as in the equilibrium tables, then moments scaled by factors
in (-3, 3), zeroed, negated, or set to 1 (correlations of 1 and beyond).
Each row: {{msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa, mcb, mvb, mwb,
svvb, svwb}, code}.
"""
import random

import mpmath
from mpmath import mpf

from mp_model import write_table

mpmath.mp.dps = 50
MARGIN = mpf(10) ** -9


def quotient(c, v):
    """|c / sqrt(v)| for v >= 0, None when it is 0 / 0 (which passes)."""
    if v == 0:
        return None if c == 0 else mpmath.inf
    return abs(c) / mpmath.sqrt(v)


def code(p):
    """The code of the moments p, or None when a decision is too close to call."""
    svva, svaa, svwa, sawa, swwa, svvb, svwb = (mpf(x) for x in p)
    near = False

    def fails(c, v):
        nonlocal near
        q = quotient(c, v)
        if q is None:
            return False
        if q != mpmath.inf and abs(q - 1) <= MARGIN:
            near = True
        return q > 1

    if svva < 0 or swwa < 0 or svvb < 0:
        r = -1
    else:
        if svva == 0:
            r = -2 if (svaa != 0 or svwa != 0) else 1
        else:
            r = -3 if fails(svaa, svva) else 1
            if fails(svwa, swwa * svva):
                r = -4
        if fails(sawa, swwa):
            r = -5
        if fails(svwb, svvb):
            r = -6
    m = mpmath.matrix([[svva, svaa, svwa], [svaa, 1, sawa], [svwa, sawa, swwa]])
    ev = mpmath.eigsy(m)[0]
    ev = [ev[i] for i in range(3)]
    smallest, largest = min(ev), max(abs(x) for x in ev)
    if abs(smallest) <= MARGIN * largest:
        return None
    if smallest < 0:
        return -7
    return None if near else r


def draw(rng):
    b = [[rng.uniform(-1, 1) for _ in range(3)] for _ in range(3)]
    s = [[sum(b[i][k] * b[j][k] for k in range(3)) + (0.1 if i == j else 0.0) for j in range(3)]
         for i in range(3)]
    scale = s[1][1]
    s = [[round(x / scale, 3) for x in row] for row in s]
    svvb = round(rng.uniform(0.2, 2.0), 3)
    means = [round(rng.uniform(-1, 1), 2) for _ in range(4)]
    b_means = [round(rng.uniform(-1, 1), 2) for _ in range(3)]
    return (means + [s[0][0], s[0][1], s[0][2], s[1][2], s[2][2]] + b_means +
            [svvb, round(rng.uniform(-0.9, 0.9) * svvb ** 0.5, 3)])


MOMENTS = (4, 5, 6, 7, 8, 12, 13)  # svva svaa svwa sawa swwa svvb svwb


def main():
    rng = random.Random(20261222)
    rows, counts = [], {}
    while len(rows) < 400:
        row = draw(rng)
        kind = len(rows) % 4
        for i in MOMENTS:
            u = rng.random()
            if kind == 1 and u < 0.3:
                row[i] = round(row[i] * rng.uniform(-3, 3), 3)
            elif kind == 2 and u < 0.2:
                row[i] = rng.choice((0.0, -row[i], 2.0 * row[i]))
            elif kind == 3 and u < 0.15:
                row[i] = 1.0
        c = code([row[i] for i in MOMENTS])
        if c is None:
            continue
        counts[c] = counts.get(c, 0) + 1
        rows.append("  {{%s}, %d}," % (", ".join(repr(float(v)) for v in row), c))
    write_table(__file__, "validate_table.inc",
                "mpmath, 50 digits, sets away from every bound.\n"
                "Rows: {{14 parameters}, code}; codes %s." %
                ", ".join("%d: %d" % (c, counts[c]) for c in sorted(counts)), rows)


if __name__ == "__main__":
    main()
