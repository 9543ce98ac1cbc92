#!/usr/bin/env python3
"""Writes certified_table.inc: the roots and jumps of the residual on [0, 1]
of a few parameter sets whose roots no grid of doubles separates, at high
precision with mpmath (the model of mp_model.py), independently of the
library, for the test of the certified scan (tests/certified/).

Each root is bracketed in a search interval given below, checked to be a
strict sign change of g there, and refined by bisection to 40 digits; it is
written as the two doubles that enclose it (rounded down and up), so that
a test can ask whether an item holds it.  Each set also lists its count of
roots, which a scan of g over a grid (logarithmic towards 0 and 1, fine
around the listed roots) confirms: the sign changes of g over the grid are
exactly the listed roots.

The tangent pair: set 9667 of the seeded family of tests/support/random_sets.hpp
(seed 11) has two roots 0.021 apart near 0.21.  Its mean maa was tuned with
mpmath (secant steps on the maximum of g between them, then the doubles
next to the solution) until that maximum is about 2.5e-18; the two roots are
then some 7e-10 apart.  `python3 gen_certified.py --tune` repeats the tuning.

A set without variance of v_A and w_A (svva = swwa = 0): pfn = P(w > a)
[g(q) > 0] with g(q) = (1 - q) mva + q mwa - msa, so r jumps where
g(pr(x)) = 0, at the x where pr(x) = q* = (msa - mva) / (mwa - mva), found
by bisection on pr; pc is then Phi(maa - max(mwa, (msa - (1 - q) mva) / q)),
the closed form of the model's both_positive at perfect correlation.

Three sets come from equilibria_table.inc (gen_equilibria.py): r(0) = 0 by
the rule with a smooth party A, A never acting at belief 0, and three roots
with a steep response.

Two more families: party B's v without variance (svvb = svwb = 0, pr
monotone in 1 / x) and a far response (mwb = 6, mcb = -4).
Their brackets below were read off the library's certified scan and are
only hints: each is checked here to hold a strict sign change of g, and
the grid count (with points down to 1e-170) confirms there are no others.

Rows: {{14 parameters}, count, {{kind, below, above} x up to 3}}, kind 0 a
root, 1 a root at x = 0 (r(0) = 0 by the rule at belief 0), 2 a jump.
"""
import math
import sys

import mpmath
from mpmath import mpf

from mp_model import Model, Phi, write_table

mpmath.mp.dps = 40

THREE = [0.89923313306326591, -0.96207215680165703, -0.78548929292080993, -0.67118341190644015,
         0.4262131213739791, -0.58541563562861887, -0.10871519153854174, 0.16924836428479631,
         0.11333702945184335, 0.26400253537128537, 0.59888274213239456, -0.46438693436273981,
         1.0058176437810424, 0.63547089219724329]

SEEDED_9667 = [0.25781393113810092, -0.24710917834988488, 0.01035327550424725, -0.24774357694518057,
               0.44284453527292533, -0.36755395626289805, -0.85175578302962707, 0.84617742703330656,
               2.9779309956681526, -0.19788230411519647, -0.99908673447453111, 1.3561424955577976,
               0.26347204718579104, -0.25681076747361054]
TUNED_MAA = 0.0016084266288606337  # from --tune
TANGENT = SEEDED_9667[:2] + [None] + SEEDED_9667[3:]

# From equilibria_table.inc: w_A constant below s_A with pr(0) = 1, so
# pfn(pr(0)) = 0 and r(0) = 0; A never acting at belief 0 (g(0) undefined);
# three roots with a steep pr (corr(v_B, w_B) = -0.98).
W_CONSTANT = [0.0, 2.0, 0.0, -0.5, 1.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 1.0, 1.0, 0.2]
NAN_AT_ZERO = [0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0]
STEEP = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]

JUMP = [0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.5, 1.0, 1.0, 0.0]
# v_A and w_A constant with pr(0) = 1 and g(1) = mwa - msa < 0: r(0) = 0.
JUMP_AT_ZERO = [0.5, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 0.0]


def with_value(row, i, v):
    out = list(row)
    out[i] = v
    return out


def residual(row):
    if row[4] == 0 and row[8] == 0:
        return step_residual(row)
    m = Model(row)
    return lambda x: m.residual(mpf(x))[0]


def step_residual(row):
    """g of a set with svva = swwa = 0, in closed form (see above)."""
    m = Model(row)
    msa, mva, maa, mwa = [mpf(v) for v in row[:4]]
    pf = Phi(mwa - maa)

    def g(x):
        x = mpf(x)
        q = m.pr(x)
        if q == 0:
            return None if mva < msa else x - m.prior()
        if (1 - q) * mva + q * mwa - msa <= 0:
            return x
        pc = Phi(maa - max(mwa, (msa - (1 - q) * mva) / q))
        return x - pf / (pc + pf)
    return g


def bisect(f, a, b, digits=40):
    a, b = mpf(a), mpf(b)
    fa, fb = f(a), f(b)
    assert fa * fb < 0, (a, b, fa, fb)
    while b - a > abs(b) * mpf(10) ** -digits and b - a > mpf(10) ** -400:
        c = (a + b) / 2
        fc = f(c)
        if fc == 0:
            return c
        if (fc < 0) == (fa < 0):
            a, fa = c, fc
        else:
            b, fb = c, fc
    return (a + b) / 2


def doubles_around(x):
    """The largest double <= x and the smallest >= x."""
    d = float(x)
    lo = d if mpf(d) <= x else math.nextafter(d, -math.inf)
    hi = d if mpf(d) >= x else math.nextafter(d, math.inf)
    return lo, hi


def grid_signs(g, points):
    signs = []
    for x in points:
        v = g(x)
        if v is None or v == 0:
            continue
        signs.append((x, 1 if v > 0 else -1))
    return signs


def check_count(g, roots, count, extra_points=()):
    """The sign changes of g over a grid are exactly the listed roots."""
    pts = {mpf(i) / 200 for i in range(1, 200)}
    pts |= {mpf(10) ** (-e) for e in range(1, 40)} | {1 - mpf(10) ** (-e) for e in range(1, 16)}
    pts |= {mpf(p) for p in extra_points}
    for r in roots:
        for e in range(3, 20):
            pts |= {r - mpf(10) ** (-e) * max(r, mpf(10) ** -30), r + mpf(10) ** (-e) * max(r, mpf(10) ** -30)}
    pts = sorted(p for p in pts if 0 < p <= 1)
    s = grid_signs(g, pts)
    changes = [(a[0], b[0]) for a, b in zip(s, s[1:]) if a[1] != b[1]]
    assert len(changes) == count, (count, [(float(a), float(b)) for a, b in changes])


def maximum_between(g0, a, b):
    """The maximum of g0 on [a, b] by golden sections (g0 unimodal there)."""
    g = lambda x: -g0(x)
    a, b = mpf(a), mpf(b)
    phi = (mpmath.sqrt(5) - 1) / 2
    c, d = b - phi * (b - a), a + phi * (b - a)
    gc, gd = g(c), g(d)
    while b - a > mpf(10) ** -18:
        if gc < gd:
            b, d, gd = d, c, gc
            c = b - phi * (b - a)
            gc = g(c)
        else:
            a, c, gc = c, d, gd
            d = a + phi * (b - a)
            gd = g(d)
    x = (a + b) / 2
    return x, g0(x)


def tune():
    """maa such that the maximum of g between the two roots is about 1e-17."""
    target = mpf("2.5e-18")
    f = lambda maa: maximum_between(residual(with_value(SEEDED_9667, 2, maa)), 0.195, 0.235)[1] - target
    a, b = mpf(SEEDED_9667[2]), mpf(SEEDED_9667[2]) + mpf("1e-4")
    fa, fb = f(a), f(b)
    for _ in range(12):
        c = b - fb * (b - a) / (fb - fa)
        a, fa, b, fb = b, fb, c, f(c)
        print("maa", mpmath.nstr(b, 20), "min - target", mpmath.nstr(fb, 5), file=sys.stderr)
        if abs(fb) < mpf("1e-19"):
            break
    best = None
    d = float(b)
    for k in range(-4, 5):
        v = d
        for _ in range(abs(k)):
            v = math.nextafter(v, math.inf if k > 0 else -math.inf)
        m = f(mpf(v)) + target
        print(repr(v), mpmath.nstr(m, 5), file=sys.stderr)
        if m > 0 and (best is None or abs(m - target) < abs(best[1] - target)):
            best = (v, m)
    print("TUNED_MAA =", repr(best[0]), file=sys.stderr)


def item_row(kind, x):
    lo, hi = doubles_around(x)
    return "{%d, %r, %r}" % (kind, lo, hi)


def row(comment, params, items):
    pad = ", ".join(items + ["{-1, 0.0, 0.0}"] * (3 - len(items)))
    return "  // %s\n  {{%s}, %d, {%s}}," % (comment, ", ".join(repr(float(v)) for v in params),
                                           len(items), pad)


def roots_of(g, brackets):
    return [bisect(g, a, b) for a, b in brackets]


def main():
    rows = []
    g = residual(THREE)
    roots = roots_of(g, [(mpf("1e-9"), mpf("1e-8")), (0.25, 0.26), (1 - mpf("1e-10"), 1 - mpf("1e-12"))])
    check_count(g, roots, 3)
    rows.append(row("three roots: 5.7e-9 (pa ~ 1e-13 there), 0.2537, 1 - 6.9e-12",
                    THREE, [item_row(0, r) for r in roots]))

    for mwa, bracket, about in ((-1.5, (mpf("1e-18"), mpf("1e-16")), "1.9e-17"),
                                (-1.8, (mpf("1e-22"), mpf("1e-20")), "4.4e-21")):
        params = with_value(THREE, 3, mwa)
        g = residual(params)
        near_one = bisect(g, 1 - mpf("1e-6"), 1 - mpf("1e-15"))
        roots = roots_of(g, [bracket, (0.3, 0.36)]) + [near_one]
        check_count(g, roots, 3)
        rows.append(row("the three-root set with mwa = %g: the smallest root %s" % (mwa, about),
                        params, [item_row(0, r) for r in roots]))

    params = with_value(SEEDED_9667, 2, TUNED_MAA)
    g = residual(params)
    x_max, g_max = maximum_between(g, 0.195, 0.235)
    assert 0 < g_max < mpf("1e-17"), g_max
    roots = roots_of(g, [(0.15, x_max), (x_max, 0.3), (0.3, 0.9)])
    check_count(g, roots, 3)
    rows.append(row("tangent pair: maa tuned, max g = %s at %s, roots %s apart"
                    % (mpmath.nstr(g_max, 3), mpmath.nstr(x_max, 12), mpmath.nstr(roots[1] - roots[0], 3)),
                    params, [item_row(0, r) for r in roots]))

    g = residual(W_CONSTANT)
    assert g(0) == 0
    roots = roots_of(g, [(0.2, 0.3)])
    check_count(g, roots, 1)
    rows.append(row("w_A constant below s_A, pr(0) = 1: r(0) = 0 by the rule; one interior root",
                    W_CONSTANT, ["{1, 0.0, 0.0}"] + [item_row(0, r) for r in roots]))

    g = residual(NAN_AT_ZERO)
    assert g(0) is None
    roots = roots_of(g, [(0.5, 0.6)])
    check_count(g, roots, 1)
    rows.append(row("A never acts at belief 0 (g(0) undefined); one interior root",
                    NAN_AT_ZERO, [item_row(0, r) for r in roots]))

    g = residual(STEEP)
    roots = roots_of(g, [(0.1, 0.2), (0.5, 0.56), (0.6, 0.65)])
    check_count(g, roots, 3)
    rows.append(row("three roots, pr steep near 1/2 (corr(v_B, w_B) = -0.98)",
                    STEEP, [item_row(0, r) for r in roots]))

    # The jump: pr(x) = 1/2 at x = 1/3; after it A acts in case f and the
    # posterior jumps above x.
    m = Model(JUMP)
    q_star = (mpf(JUMP[0]) - JUMP[1]) / (mpf(JUMP[3]) - JUMP[1])
    jump = bisect(lambda x: m.pr(x) - q_star, mpf("0.1"), mpf("0.9"))
    g = residual(JUMP)
    root = bisect(g, jump + mpf("1e-6"), 1)
    check_count(g, [root], 2, extra_points=[jump - mpf("1e-30"), jump + mpf("1e-30")])
    rows.append(row("v_A and w_A constant: r jumps from x to x - P at pr = 1/2 (x = 1/3), then one root",
                    JUMP, [item_row(2, jump), item_row(0, root)]))

    deep = [mpf(10) ** (-e) for e in range(40, 171, 2)] + [mpf(1)]
    for changes, brackets, about in (
            ({12: 0.0, 13: 0.0}, [("7e-6", "7.2e-6"), ("0.29", "0.3"), ("0.99999999999", "0.999999999999")],
             "party B's v without variance: three roots, 7.1e-6, 0.296, 1 - 6.9e-12"),
            ({11: 6.0, 9: -4.0}, [("7e-6", "7.2e-6")],
             "a far response (mwb = 6, mcb = -4): one root at 7.1e-6")):
        params = list(THREE)
        for i, v in changes.items():
            params[i] = v
        g = residual(params)
        roots = roots_of(g, [(mpf(a), mpf(b)) for a, b in brackets])
        check_count(g, roots, len(roots), extra_points=deep)
        rows.append(row(about, params, [item_row(0, r) for r in roots]))

    g = residual(JUMP_AT_ZERO)
    assert g(0) == 0
    check_count(g, [], 0)
    rows.append(row("v_A and w_A constant, w_A below s_A, pr(0) = 1: r(0) = 0 by the rule, r = x > 0 after",
                    JUMP_AT_ZERO, ["{1, 0.0, 0.0}"]))

    about = """mpmath, 40 digits; the model of mp_model.py (the closed form for svva = swwa = 0).
Rows: {{14 parameters}, count, {{kind, below, above} x 3}} (unused items kind -1);
kind 0 root, 1 root at 0 by the rule, 2 jump; below <= the exact point <= above."""
    write_table(__file__, "certified_table.inc", about, rows)


if __name__ == "__main__":
    if "--tune" in sys.argv:
        tune()
    else:
        main()
