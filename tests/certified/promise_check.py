#!/usr/bin/env python3
"""Checks a sample of the certified scan against the exact model (mpmath,
tests/reference/mp_model.py): no root of g outside the items.

    promise_check.py SAMPLE.csv [DIGITS] [--relative]

SAMPLE.csv is written by certified_promise: per line the 14 quantities,
then per item kind, x_lower, x_upper, sign at x_lower, sign at x_upper.
For every gap between the items (and before the first, after the last)
g is evaluated at points spread over it (uniformly, and geometrically
towards both ends and towards 0) and must keep one sign, the sign that the
neighbouring items report at their ends.  Every simple item must hold a
sign change of g: g at its two ends of opposite signs (at 0, at 1e-400).
The joint probabilities are mp_model's Plackett form (exact in absolute
terms); where pa or |g| comes within 10^(-DIGITS/3) of that accuracy, g
is evaluated again with its conditional integral (exact relative to the
value, for pa in the far tails; slower).  --relative takes the conditional
integral everywhere.
Prints the violations and a summary line.
"""
import os
import sys

import mpmath
from mpmath import mpf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reference"))
import mp_model  # noqa: E402
from gen_certified import residual  # noqa: E402  (the exact g, closed form for svva = swwa = 0)


def sign(v):
    if v is None or v == 0:
        return None
    return 1 if v > 0 else -1


def gap_points(a, b):
    a, b = mpf(a), mpf(b)
    w = b - a
    pts = {a + w * mpf(i) / 9 for i in range(1, 9)}
    for e in range(2, 14):
        pts.add(a + w * mpf(10) ** -e)
        pts.add(b - w * mpf(10) ** -e)
    if a == 0:
        pts |= {mpf(10) ** -e for e in range(1, 60) if mpf(10) ** -e < b}
    pts.add(b if b == 1 else b - w * mpf(10) ** -15)
    return sorted(p for p in pts if a < p <= b)


def hybrid_residual(row):
    """g by the Plackett form, again by the conditional integral where the
    former's absolute accuracy could decide the sign."""
    fast = residual(row)
    if row[4] == 0 and row[8] == 0:
        return fast  # closed form, no bivariate probability
    model = mp_model.Model(row)
    floor = mpf(10) ** (-mpmath.mp.dps // 3)

    def g(x):
        x = mpf(x)
        v = fast(x)
        q = model.pr(x)
        if q == 0:
            return v
        pa = model.pc(q) + model.pfn(q)
        if v is not None and abs(v) > floor and abs(pa) > floor:
            return v
        saved = mp_model.plackett_upper
        mp_model.plackett_upper = lambda h, k, r: mp_model.upper(h, k, r, check=False)
        try:
            return residual(row)(x)
        finally:
            mp_model.plackett_upper = saved
    return g


def check(row, items, out):
    g = residual(row) if RELATIVE else hybrid_residual(row)
    bad = 0
    edges = []  # (a, b, sign expected at a from the left item, sign expected at b)
    left, left_sign = mpf(0), None
    for kind, lo, hi, sl, sh in items:
        if kind == 1:  # at_zero
            left, left_sign = mpf(0), None
            continue
        edges.append((left, mpf(lo), left_sign, sl if sl in (-1, 1) else None))
        left, left_sign = mpf(hi), (sh if sh in (-1, 1) else None)
        if kind == 0:
            ga = g(mpf(lo) if lo > 0 else mpf(10) ** -400)
            gb = g(mpf(hi))
            if not (sign(ga) and sign(gb) and sign(ga) == -sign(gb)):
                out.append("simple item without a sign change of g: [%r, %r] g %s %s"
                           % (lo, hi, mpmath.nstr(ga, 5) if ga is not None else None,
                              mpmath.nstr(gb, 5) if gb is not None else None))
                bad += 1
    edges.append((left, mpf(1), left_sign, None))
    for a, b, sa, sb in edges:
        if b <= a:
            continue
        signs = [(p, sign(g(p))) for p in gap_points(a, b)]
        signs = [(p, s) for p, s in signs if s is not None]
        want = {s for s in (sa, sb) if s is not None}
        seen = {s for _, s in signs}
        if len(seen) > 1 or len(want) > 1 or (want and seen and want != seen):
            out.append("sign change of g outside the items in (%s, %s]: seen %s, items say %s"
                       % (mpmath.nstr(a, 17), mpmath.nstr(b, 17), sorted(seen), sorted(want)))
            bad += 1
    return bad


RELATIVE = False


def main(args):
    global RELATIVE
    if "--relative" in args:
        args = [a for a in args if a != "--relative"]
        mp_model.plackett_upper = lambda h, k, r: mp_model.upper(h, k, r, check=False)
        RELATIVE = True
    mpmath.mp.dps = int(args[1]) if len(args) > 1 else 30
    sets = bad = items_total = 0
    out = []
    with open(args[0]) as f:
        for line in f:
            v = line.strip().split(",")
            if len(v) < 14:
                continue
            row = [float(x) for x in v[:14]]
            rest = v[14:]
            items = [(int(rest[i]), float(rest[i + 1]), float(rest[i + 2]), int(rest[i + 3]),
                      int(rest[i + 4])) for i in range(0, len(rest), 5)]
            before = len(out)
            bad += check(row, items, out)
            for m in out[before:]:
                print("set", ",".join(v[:14]), ":", m)
            sets += 1
            items_total += len(items)
    print("%d sets, %d items checked against the exact model: %d violations" % (sets, items_total, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
