#!/usr/bin/env python3
"""Writes tails_table.inc: the refined method's probabilities deep in their
tails, their complements and logarithms, and the equilibria there, at high
precision with mpmath, independently of the library.

The joint probabilities are the relative-accurate bivariate of mp_model.py
(upper: the conditional integral rescaled until its value is known to full
relative precision, down to 1e-1000 and below), not the absolutely exact
plackett_upper, which would need some thousand digits here.  Each
complement is formed from the orthants it is made of, never as 1 - p:
1 - pr = Phi(-z), 1 - pa = P(case c, A does not act) + P(case f, A does
not act), P(X > h, Y <= k) = upper(h, -k, -r).

Rows of the model table: {{14 parameters}, x, root, pr, 1 - pr, pc, pfn, pa,
1 - pa, log pr, log(1 - pr), log pa, log(1 - pa)} at the belief x, a double.
Where x is an equilibrium (a bracket around the given estimate is refined by
findroot to 1e-32), root is the exact root and x the double nearest it;
elsewhere root is NaN.  A probability below the normal range is written as
0 (only its logarithm is compared).

Rows of the kernel table: {h, k, r, log L(h, k, r)} and {z, Q(z), log Q(z)}.
"""
import multiprocessing
import sys

import mpmath
from mpmath import mpf

import mp_model as M

DPS = 40
NAN = float("nan")

BASE = [0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]
# (parameters, estimate of the root or None for a fixed belief, the belief)
SETS = [
    # A's threshold raised: pa(x*) about 1e-35, 2e-51, 5e-58, 7e-62, 1e-102, 1e-227
    ([12.0] + BASE, 0.6749739, None),
    ([14.53] + BASE, 0.6174870, None),
    ([15.6] + BASE, 0.58682276, None),
    ([16.0] + BASE, 0.5737089, None),
    ([20.0] + BASE, 0.000127859, None),
    ([30.0] + BASE, 1.71516e-11, None),
    # A acts almost surely (1 - pa about 1e-40) and B rarely (pr about 1e-90)
    ([-13.0, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 20.0, 0.0, 1.0, 1.0, 0.0], None, 0.5),
    # the log forms where pa and pr underflow: pa near 1e-1000, pr near 1e-960
    ([70.0] + BASE, None, 0.5),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 48.0, 0.0, 1.0, 1.0, 0.0], None, 0.5),
    # 1 - pa near 1e-1000
    ([-70.0] + BASE, None, 0.5),
]

KERNEL = [(0.23717082451262844, 70.0, 0.6), (-0.23717082451262844, 70.0, 0.6), (5.0, 60.0, -0.3),
          (40.0, 45.0, 0.2), (38.0, 38.0, 0.9), (38.4, 40.0, 0.949), (-3.0, 50.0, 0.97),
          (0.5, 20.0, 0.6), (-1.0, 25.0, 0.3), (0.3, 12.0, 0.62), (1.0, 12.0, 0.3),
          (2.0, 12.0, 0.2), (3.0, 20.0, 0.1)]
ZS = [-40.0, -5.0, 0.0, 1.5, 5.0, 12.0, 20.0, 30.0, 36.9, 37.0, 37.5, 40.0, 50.0, 100.0, 1000.0]


def setup():
    mpmath.mp.dps = DPS


def joint(m, q, case):
    """(pc or pfn at weight q, and the same with A not acting)."""
    S = m.S
    if case == "c":
        mean = (1 - q) * m.mva + q * m.maa - m.msa
        l1, mean1, l2 = [0, 1, -1], m.maa - m.mwa, [1 - q, q, 0]
    else:
        mean = (1 - q) * m.mva + q * m.mwa - m.msa
        l1, mean1, l2 = [0, -1, 1], m.mwa - m.maa, [1 - q, 0, q]
    s1 = mpmath.sqrt(M.quad_form(l1, S, l1))
    s2 = mpmath.sqrt(M.quad_form(l2, S, l2))
    r = M.quad_form(l1, S, l2) / (s1 * s2)
    h, k = -mean1 / s1, -mean / s2
    return M.upper(h, k, r, check=False), M.upper(h, -k, -r, check=False)


def at(m, x):
    if x == 0:
        q = m.pr(x)
        z = None
    else:
        mm = x * m.mwb + (1 - x) * m.mvb - m.mcb
        v = x * x + (1 - x) * (1 - x) * m.svvb + 2 * x * (1 - x) * m.svwb
        z = mm / mpmath.sqrt(v)
        q = M.Phi(z)
    qc = M.Phi(-z) if z is not None else 1 - q
    pc, pcn = joint(m, q, "c")
    pf, pfn_n = joint(m, q, "f")
    return q, qc, pc, pf, pc + pf, pcn + pfn_n


def g(m, x):
    q, qc, pc, pf, pa, pan = at(m, x)
    return x - pf / pa


def fmt(v):
    v = mpf(v)
    if v != 0 and abs(v) < mpf(2) ** -1022:
        return "0.0"
    return mpmath.nstr(v, 20, min_fixed=-1, max_fixed=1) if v != 0 else "0.0"


def log_str(v):
    return mpmath.nstr(mpmath.log(v), 22) if v > 0 else "-HUGE_VAL"


def model_row(item):
    setup()
    row, estimate, belief = item
    m = M.Model(row)
    if estimate is not None:
        e = mpf(estimate)
        a, b = e * (1 - mpf(10) ** -5), e * (1 + mpf(10) ** -5)
        ga, gb = g(m, a), g(m, b)
        if (ga < 0) == (gb < 0):
            raise RuntimeError("no sign change around %s for %r" % (estimate, row))
        root = mpmath.findroot(lambda y: g(m, y), (a, b), solver="anderson", tol=mpf(10) ** -32)
        x = float(root)
        root_s = mpmath.nstr(root, 25)
    else:
        x = belief
        root_s = "NAN"
    q, qc, pc, pf, pa, pan = at(m, mpf(x))
    values = [q, qc, pc, pf, pa, pan]
    logs = [q, qc, pa, pan]
    return ("{{%s}, %r, %s, %s, %s}," %
            (", ".join(repr(v) for v in row), x, root_s, ", ".join(fmt(v) for v in values),
             ", ".join(log_str(v) for v in logs)))


def kernel_row(item):
    setup()
    h, k, r = item
    return "{%r, %r, %r, %s}," % (h, k, r, log_str(M.upper(h, k, r, check=False)))


def z_row(z):
    setup()
    q = M.Phi(-mpf(z))
    return "{%r, %s, %s}," % (z, fmt(q), log_str(q))


def main():
    with multiprocessing.Pool(4) as pool:
        models = pool.map(model_row, SETS)
        kernels = pool.map(kernel_row, KERNEL)
        zs = pool.map(z_row, ZS)
    about = __doc__.split("\n\n", 1)[1]
    rows = (["// the model: {params}, x, root, pr, 1 - pr, pc, pfn, pa, 1 - pa, logs",
             "#ifdef KZRV_TAILS_MODEL"] + models + ["#endif", "#ifdef KZRV_TAILS_BIVARIATE"] +
            kernels + ["#endif", "#ifdef KZRV_TAILS_UPPER"] + zs + ["#endif"])
    M.write_table(__file__, "tails_table.inc", about, rows)


if __name__ == "__main__":
    main()
