#!/usr/bin/env python3
"""Writes bivariate_rational_table.inc and rational_model_table.inc.

bivariate_rational_table.inc: L(h, k, r) = P(X > h, Y > k) at 40 digits,
rounded to double, for bivariate_rational: mp_model.upper, the conditional
integral to full relative precision (the tails included), checked with h
and k exchanged.  Rows {h, k, r, L, group}; the group names the regime or
feature a row is there for:
  grid          every rule of the rational arcsine form, both signs
  switch        each switch of rule or form and the doubles either side
  near one      |r| within 1e-7 of 1
  tail          r < 0, h + k > 0, L far below P(X > h) P(X > k)
  reach         either side of the switch to the tail form (reach 10)
  upper tail    r > 0 with both limits far out
  large         limits at and beyond the cut of Phi at 37

rational_model_table.inc: for model sets whose joint probability of case f
at belief 0+ (x = 2^-1022) is far below 1e-16, that probability and case
c's, from the model's forms computed here at 40 digits (mp_model.Model's
means and covariances) and mp_model.upper, with the residual
x - pfn / (pc + pfn).  Rows {{14 parameters}, pfn, pc, residual}.
"""
import math
import multiprocessing

import mpmath
from mpmath import mpf

from mp_model import Model, quad_form, upper, write_table

mpmath.mp.dps = 40

up = lambda v: math.nextafter(v, math.inf)
down = lambda v: math.nextafter(v, -math.inf)

rows = []


def add(group, h, k, r):
    rows.append((group, float(h), float(k), float(r)))


limits = (-2.5, -1.0, 0.0, 0.7, 2.0)
for r in (0.05, 0.3, 0.6, 0.8, 0.9, 0.94, 0.97, 0.995):
    for sign in (1, -1):
        for h in limits:
            for k in limits:
                add("grid", h, k, sign * r)

pairs = ((0.0, 0.0), (-1.0, 1.3), (1.2, 1.2), (2.5, -0.4))
for t in (0.085, 0.47, 0.73, 0.86, 0.95):
    for r in (down(t), t, up(t)):
        for sign in (1, -1):
            for h, k in pairs:
                add("switch", h, k, sign * r)

for r in (1.0 - 1e-7, 1.0 - 3e-8, 1.0 - 1e-12, down(1.0)):
    for sign in (1, -1):
        for h, k in ((0.3, 0.3), (1.0, -0.5), (-1.5, 2.0), (2.0, 2.5), (0.2, -0.1)):
            add("near one", h, k, sign * r)

for h, k in ((1.0, 1.0), (2.0, 3.0), (4.0, 4.0), (3.0, 6.0), (6.0, 8.0), (0.5, 7.0), (8.0, -2.0),
             (10.0, 10.0), (15.0, 12.0)):
    for r in (-0.1, -0.3, -0.6, -0.9, -0.97, -0.999, -0.9999999):
        add("tail", h, k, r)


def reach(h, k, r):
    s, d = h + k, h - k
    w0 = (1 - r) / (1 + r)
    return (s * s / 4 - d * d / 4 / (w0 * w0)) * w0 / 2


# r < 0 with the tail form's reach just below and just above 10.
for h, k in ((2.0, 3.0), (1.0, 5.0), (4.0, 4.0), (0.5, 6.0), (3.5, 2.5)):
    for target in (9.0, 11.0):
        lo, hi = -0.999999, -1e-6
        if not (reach(h, k, lo) > target > reach(h, k, hi)):
            continue
        for _ in range(200):
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if reach(h, k, mid) > target else (lo, mid)
        add("reach", h, k, lo)

for h, k, r in ((6.0, 6.0, 0.3), (8.0, 9.0, 0.6), (10.0, 10.0, 0.9), (15.0, 12.0, 0.5),
                (5.0, 8.0, 0.94), (7.0, 7.5, 0.97), (12.0, 12.0, 0.999), (9.0, 3.0, 0.2)):
    add("upper tail", h, k, r)

for h, k in ((37.0, 37.0), (38.0, 0.5), (-38.0, 1.0), (36.0, -36.0), (30.0, 30.5)):
    for r in (0.3, -0.3, 0.96, -0.96):
        add("large", h, k, r)


def value(row):
    group, h, k, r = row
    v = upper(h, k, r)
    return "  {%r, %r, %r, %r, \"%s\"}," % (h, k, r, float(v), group)


# Model sets (parameters as in the standard layout) whose case-f joint
# probability at belief 0+ is far below the bivariate methods' absolute
# error, at negative correlation.
MODEL_SETS = [
    [1.2948424406096652, -1.9007283341070991, 0.12531343196656652, -1.0874557815133705,
     0.64673159333401486, 0.72385620037596987, -0.36671943871108348, -0.44621988294856635,
     0.43944888192377229, 0.22761957283777723, -0.2703974372113549, 1.0613268040014749,
     1.4315576264503023, 0.30394434705292317],
    [1.1517478639995049, -2.5510546891376356, -0.15156905334370574, -2.6695886930430479,
     1.0771361711885525, 0.81110963058384622, -0.20287991775417469, 0.11188214525203038,
     0.6638955684733715, 0.3742391504546958, -0.54818438592252428, -0.085371142587357896,
     0.4776434696974855, -0.0068869450408825866],
    [2.9388603198009622, -0.61544070358881298, 0.62601561281497387, -2.0683600575887837,
     2.1294687249666251, 1.251618691396597, -1.5693214759070417, -1.0415619840581962,
     1.4160203075046724, -0.69184810961986432, -1.2625569259386786, -0.58244665127325757,
     0.34833565253860954, -0.22271416667593108],
]


def case(m, l1, mean1, l2, mean2):
    """P(l1.X + mean1 > 0, l2.X + mean2 > 0) by upper, to full relative precision."""
    v1, v2 = quad_form(l1, m.S, l1), quad_form(l2, m.S, l2)
    s1, s2 = mpmath.sqrt(v1), mpmath.sqrt(v2)
    return upper(-mean1 / s1, -mean2 / s2, quad_form(l1, m.S, l2) / (s1 * s2))


def model_row(params):
    m = Model(params)
    x = mpf(2) ** -1022
    q = m.pr(x)
    pfn = case(m, [0, -1, 1], m.mwa - m.maa, [1 - q, 0, q], (1 - q) * m.mva + q * m.mwa - m.msa)
    pc = case(m, [0, 1, -1], m.maa - m.mwa, [1 - q, q, 0], (1 - q) * m.mva + q * m.maa - m.msa)
    res = x - pfn / (pc + pfn)
    return "  {{%s}, %r, %r, %r}," % (", ".join(repr(v) for v in params), float(pfn), float(pc),
                                      float(res))


if __name__ == "__main__":
    with multiprocessing.Pool(6) as pool:
        table = pool.map(value, rows)
        model = pool.map(model_row, MODEL_SETS)
    write_table(__file__, "bivariate_rational_table.inc",
                "mpmath, 40 digits (mp_model.upper).  Rows: {h, k, r, P(X > h, Y > k), group}.", table)
    write_table(__file__, "rational_model_table.inc",
                "mpmath, 40 digits.  Rows: {{msa .. svwb}, pfn, pc, residual} at x = 2^-1022.", model)
