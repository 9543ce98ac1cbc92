#!/usr/bin/env python3
"""Writes equilibrium_table.inc: equilibrium beliefs of the two-party model
computed at high precision with mpmath, independently of the library.

Party A's (v, a, w) is normal with means (mva, maa, mwa) and covariance
S = [[svva, svaa, svwa], [svaa, 1, sawa], [svwa, sawa, swwa]]; party B's
(v, w) has means (mvb, mwb), variances svvb and 1 and covariance svwb.

  pr(x)  = P(x w_B + (1 - x) v_B > mcb)            (a fixed step at x = 0:
           1, 0 or 1/2 as mvb >, <, = mcb)
  pc(q)  = P(a - w > 0 and (1 - q) v + q a - msa > 0)
  pfn(q) = P(w - a > 0 and (1 - q) v + q w - msa > 0)
  g(x)   = x - pfn(q) / (pc(q) + pfn(q)),  q = pr(x)

Each joint probability is that of two linear forms of (v, a, w) being
positive; their means, variances and correlation are computed here as
vector products with S, and the bivariate probability is Plackett's
identity integrated by mpmath quadrature,

  P(X > h, Y > k) = Phi(-h) Phi(-k) + int_0^r phi2(h, k, t) dt,

with the bivariate density phi2 of correlation t: exact to the working
precision for |r| < 1.  The equilibrium x* is the zero of g on (0, 1],
located on a grid (exactly one sign change is required) and refined with
mpmath's findroot.  The parameter sets are drawn from a fixed seed so that
A's covariance is positive definite and every correlation is well inside
(-1, 1); the rows cover pr(0) = 1, 1/2 and 0 (the last with mva > msa, so
that g is finite at 0).

Each row: {{msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa, mcb, mvb, mwb,
svvb, svwb}, x*, pr(x*), pa(x*), prior}.
"""
import os
import random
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
    s1 = mpmath.sqrt(quad_form(l1, S, l1))
    s2 = mpmath.sqrt(quad_form(l2, S, l2))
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

    def joint(self, q):
        mean_u_c = (1 - q) * self.mva + q * self.maa - self.msa
        mean_u_f = (1 - q) * self.mva + q * self.mwa - self.msa
        pc = both_positive(self.maa - self.mwa, [0, 1, -1], mean_u_c, [1 - q, q, 0], self.S)
        pf = both_positive(self.mwa - self.maa, [0, -1, 1], mean_u_f, [1 - q, 0, q], self.S)
        return pc, pf

    def residual(self, x):
        q = self.pr(x)
        if q == 0:
            pa = 1 if self.mva > self.msa else 0 if self.mva < self.msa else mpf(0.5)
            assert pa != 0, "residual undefined at a never-acting A"
            return x - self.prior(), q, pa
        pc, pf = self.joint(q)
        return x - pf / (pc + pf), q, pc + pf

    def prior(self):
        l = [0, -1, 1]
        return Phi((self.mwa - self.maa) / mpmath.sqrt(quad_form(l, self.S, l)))


def equilibrium(model):
    g = lambda x: model.residual(x)[0]
    grid = [mpf(i) / 200 for i in range(1, 201)]
    values = [g(x) for x in grid]
    assert g(mpf(0)) < 0 and values[0] < 0, "expected g < 0 next to 0"
    changes = [i for i in range(1, len(grid)) if (values[i - 1] < 0) != (values[i] < 0)]
    assert len(changes) == 1, "expected exactly one sign change, found %d" % len(changes)
    i = changes[0]
    x = mpmath.findroot(g, (grid[i - 1], grid[i]), solver="anderson", tol=mpf(10) ** -26)
    r, q, pa = model.residual(x)
    assert abs(r) < mpf(10) ** -20
    return x, q, pa


def draw(rng, mvb_vs_mcb):
    while True:
        B = [[rng.uniform(-1, 1) for _ in range(3)] for _ in range(3)]
        S0 = [[sum(B[i][k] * B[j][k] for k in range(3)) + (0.15 if i == j else 0) for j in range(3)]
              for i in range(3)]
        scale = S0[1][1]
        S = [[round(S0[i][j] / scale, 3) for j in range(3)] for i in range(3)]
        S[1][1] = 1.0
        eig = mpmath.eigsy(mpmath.matrix(S))[0]
        corr_ok = all(abs(S[i][j]) / (S[i][i] * S[j][j]) ** 0.5 < 0.95 for i in range(3) for j in range(i))
        if min(eig) > 0.02 and corr_ok and S[0][0] > 0.05 and S[2][2] > 0.05:
            break
    msa, mva, maa, mwa = (round(rng.uniform(-1, 1), 2) for _ in range(4))
    mcb = round(rng.uniform(-1, 1), 2)
    if mvb_vs_mcb > 0:
        mvb = round(mcb + rng.uniform(0.05, 1.0), 2)
    elif mvb_vs_mcb < 0:
        mvb = round(mcb - rng.uniform(0.05, 1.0), 2)
        mva = round(msa + rng.uniform(0.05, 1.0), 2)  # g(0) finite: A acts on v_A alone
    else:
        mvb = mcb
    mwb = round(rng.uniform(-1, 1.5), 2)
    svvb = round(rng.uniform(0.2, 2.0), 3)
    svwb = round(rng.uniform(-0.85, 0.85) * svvb ** 0.5, 3)
    return [msa, mva, maa, mwa, S[0][0], S[0][1], S[0][2], S[1][2], S[2][2],
            mcb, mvb, mwb, svvb, svwb]


def main():
    rng = random.Random(20240605)
    rows = [
        # a hand-made set: symmetric A, B responds more as it believes f
        [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0],
    ]
    for kind in [1, 1, 1, 1, 1, 0, 0, 0, -1, -1, -1, -1]:
        rows.append(draw(rng, kind))
    out_rows = []
    for row in rows:
        model = Model(row)
        x, q, pa = equilibrium(model)
        outputs = [float(x), float(q), float(pa), float(model.prior())]
        out_rows.append("  {{" + ", ".join(repr(float(v)) for v in row) + "}, " +
                        ", ".join(repr(v) for v in outputs) + "},")
        print("x* = %s" % mpmath.nstr(x, 20), file=sys.stderr)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "equilibrium_table.inc")
    with open(out, "w") as f:
        f.write("// Generated by gen_equilibrium.py (mpmath, 30 digits, exact bivariate\n"
                "// probabilities): {{14 parameters}, x*, pr(x*), pa(x*), prior}.\n")
        f.write("\n".join(out_rows))
        f.write("\n")
    print("wrote", len(out_rows), "rows to", out, file=sys.stderr)


if __name__ == "__main__":
    main()
