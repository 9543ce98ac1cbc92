#!/usr/bin/env python3
"""Writes equilibria_table.inc: every equilibrium belief on [0, 1] of a few
parameter sets of the two-party model, computed at high precision with
mpmath, independently of the library.

Party A's (v, a, w) is normal with means (mva, maa, mwa) and covariance
S = [[svva, svaa, svwa], [svaa, 1, sawa], [svwa, sawa, swwa]]; party B's
(v, w) has means (mvb, mwb), variances svvb and 1 and covariance svwb.

  pr(x)  = P(x w_B + (1 - x) v_B > mcb)            (a fixed step at x = 0:
           1, 0 or 1/2 as mvb >, <, = mcb)
  pc(q)  = P(a - w > 0 and (1 - q) v + q a - msa > 0)
  pfn(q) = P(w - a > 0 and (1 - q) v + q w - msa > 0)
  g(x)   = x - pfn(q) / (pc(q) + pfn(q)),  q = pr(x)
           (for q = 0: x - prior, A acting on v alone, when mva > msa)

Each joint probability is that of two linear forms of (v, a, w) being
positive; their means, variances and correlation are vector products with
S, and the bivariate probability is Plackett's identity integrated by
mpmath quadrature,

  P(X > h, Y > k) = Phi(-h) Phi(-k) + int_0^r phi2(h, k, t) dt,

exact to the working precision for |r| < 1.  A form without variance (w
constant when swwa = 0, at q = 1) is positive with probability 1 or 0 by
the sign of its mean, and the joint probability is then univariate.

The equilibria are the zeros of g: a grid point where g is exactly 0 (here
only x = 0 of the set with a deterministic w_A, where pfn(pr(0)) = pfn(1) =
P(w > a, w > msa) = 0 because mwa < msa), and one zero in every grid
interval whose ends have opposite signs, refined with mpmath's findroot to
1e-25.  The grid step is 1/400 (1/2000 near the two close roots of the
three-root set), and the count is checked against the set's expected
count.  A set whose g is not a number at 0 (mvb < mcb, mva < msa: A never
acts at belief 0) is scanned from 1e-30 up.

Each row: {{14 parameters}, count, {x, pr(x), pa(x)} x 3} (unused roots 0).
"""
import os
import sys

import mpmath
from mpmath import mpf

mpmath.mp.dps = 30


def Phi(z):
    return mpmath.ncdf(z)


def upper(h, k, r):
    """P(X > h, Y > k), standard normal, correlation r, |r| < 1."""
    def density(t):
        one = 1 - t * t
        return mpmath.exp(-(h * h - 2 * t * h * k + k * k) / (2 * one)) / (2 * mpmath.pi * mpmath.sqrt(one))
    return Phi(-h) * Phi(-k) + mpmath.quad(density, [0, r])


def quad_form(u, S, w):
    return sum(u[i] * S[i][j] * w[j] for i in range(3) for j in range(3))


def both_positive(mean1, l1, mean2, l2, S):
    """P(l1.X + mean1 > 0 and l2.X + mean2 > 0), X ~ N(0, S)."""
    v1 = quad_form(l1, S, l1)
    v2 = quad_form(l2, S, l2)
    assert v1 > 0
    if v2 == 0:
        return Phi(mean1 / mpmath.sqrt(v1)) if mean2 > 0 else mpf(0)
    s1, s2 = mpmath.sqrt(v1), mpmath.sqrt(v2)
    r = quad_form(l1, S, l2) / (s1 * s2)
    return upper(-mean1 / s1, -mean2 / s2, r)


class Model:
    def __init__(self, row):
        (self.msa, self.mva, self.maa, self.mwa, svva, svaa, svwa, sawa, swwa,
         self.mcb, self.mvb, self.mwb, self.svvb, self.svwb) = [mpf(v) for v in row]
        self.S = [[svva, svaa, svwa], [svaa, mpf(1), sawa], [svwa, sawa, swwa]]

    def pr(self, x):
        if x == 0:
            return mpf(1) if self.mvb > self.mcb else mpf(0) if self.mvb < self.mcb else mpf(0.5)
        m = x * self.mwb + (1 - x) * self.mvb - self.mcb
        v = x * x + (1 - x) * (1 - x) * self.svvb + 2 * x * (1 - x) * self.svwb
        return Phi(m / mpmath.sqrt(v))

    def prior(self):
        l = [0, -1, 1]
        return Phi((self.mwa - self.maa) / mpmath.sqrt(quad_form(l, self.S, l)))

    def residual(self, x):
        """(g(x), pr(x), pa(x)); g is None where A never acts."""
        q = self.pr(x)
        if q == 0:
            pa = mpf(1) if self.mva > self.msa else mpf(0) if self.mva < self.msa else mpf(0.5)
            return (None if pa == 0 else x - self.prior()), q, pa
        mean_c = (1 - q) * self.mva + q * self.maa - self.msa
        mean_f = (1 - q) * self.mva + q * self.mwa - self.msa
        pc = both_positive(self.maa - self.mwa, [0, 1, -1], mean_c, [1 - q, q, 0], self.S)
        pf = both_positive(self.mwa - self.maa, [0, -1, 1], mean_f, [1 - q, 0, q], self.S)
        return x - pf / (pc + pf), q, pc + pf


def equilibria(model, grid):
    g = lambda x: model.residual(x)[0]
    values = [g(x) for x in grid]
    roots = []
    for i, (x, v) in enumerate(zip(grid, values)):
        if v == 0:
            roots.append(x)
        if i + 1 < len(grid):
            w = values[i + 1]
            if v is not None and w is not None and v != 0 and w != 0 and (v < 0) != (w < 0):
                roots.append(mpmath.findroot(g, (x, grid[i + 1]), solver="anderson", tol=mpf(10) ** -25))
    out = []
    for x in roots:
        r, q, pa = model.residual(x)
        assert abs(r) < mpf(10) ** -20, r
        out.append((x, q, pa))
    return out


def uniform_grid(lo, hi, n):
    return [lo + (hi - lo) * mpf(i) / n for i in range(n + 1)]


SETS = [
    # (comment, parameters msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb,
    #  expected count, grid)
    ("one root: a symmetric A, B responding more as it believes f",
     [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0], 1,
     uniform_grid(mpf(0), mpf(1), 400)),
    ("two roots: w_A constant below s_A, so the posterior is 0 at pr(0) = 1; one interior root",
     [0.0, 2.0, 0.0, -0.5, 1.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 1.0, 1.0, 0.2], 2,
     uniform_grid(mpf(0), mpf(1), 400)),
    ("three roots: pr steep near 1/2 (corr(v_B, w_B) = -0.98), posterior low at pr = 0 and high at pr = 1",
     [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98], 3,
     uniform_grid(mpf(0), mpf("0.5"), 200)[:-1] + uniform_grid(mpf("0.5"), mpf("0.7"), 400)[:-1]
     + uniform_grid(mpf("0.7"), mpf(1), 120)),
    ("NaN at 0: B never responds and A never acts there; one interior root",
     [0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0], 1,
     [mpf(0), mpf(10) ** -30] + uniform_grid(mpf(0), mpf(1), 400)[1:]),
]


def main():
    out_rows = []
    for comment, row, expected, grid in SETS:
        model = Model(row)
        roots = equilibria(model, grid)
        assert len(roots) == expected, "%s: found %d roots" % (comment, len(roots))
        cells = []
        for i in range(3):
            x, q, pa = roots[i] if i < len(roots) else (0, 0, 0)
            cells.append("{%s, %s, %s}" % tuple(repr(float(v)) for v in (x, q, pa)))
        out_rows.append("  // %s\n  {{%s}, %d, {%s}}," % (
            comment, ", ".join(repr(float(v)) for v in row), len(roots), ", ".join(cells)))
        print("%d roots: %s" % (len(roots), ", ".join(mpmath.nstr(r[0], 20) for r in roots)), file=sys.stderr)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "equilibria_table.inc")
    with open(out, "w") as f:
        f.write("// Generated by gen_equilibria.py (mpmath, 30 digits, exact bivariate\n"
                "// probabilities): {{14 parameters}, count, {{x, pr(x), pa(x)} x 3}}.\n")
        f.write("\n".join(out_rows))
        f.write("\n")
    print("wrote", len(out_rows), "rows to", out, file=sys.stderr)


if __name__ == "__main__":
    main()
