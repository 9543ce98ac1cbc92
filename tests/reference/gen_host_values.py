#!/usr/bin/env python3
"""Writes host_values.inc: reference values for the R, Python and C host tests.

Everything is computed with mpmath at 30 significant digits from the
probabilistic definitions, independently of the library's algorithms:

  bvn    P(X > h, Y > k) for a standard bivariate normal with correlation r,
         as the integral over x > h of phi(x) Phi((r x - k) / sqrt(1 - r^2)).
  tvn    P(X1 < h1, X2 < h2, X3 < h3), as the integral over t < h1 of phi(t)
         times the conditional bivariate probability of X2, X3 given X1 = t.
  eq     the equilibrium of a parameter set: the root x* in (0, 1) of
         x - P(case f | A acts), with the two joint probabilities formed from
         the covariance matrix of (v_A, a_A, w_A) by linear algebra; also
         pr(x*), pa(x*) and the prior P(w_A > a_A).
  eigen  eigenvalues of a symmetric 3 x 3 matrix (mpmath.eigsy), listed by
         decreasing absolute value: (9 elements by columns, 3 values).
  dottie the root of cos(x) = x.

Row format: {"kind", inputs..., outputs...}, numbers rounded to double.
"""
import os
import sys

import mpmath as mp

mp.mp.dps = 30
PARAMETERS = ("msa", "mva", "maa", "mwa", "svva", "svaa", "svwa", "sawa",
              "swwa", "mcb", "mvb", "mwb", "svvb", "svwb")


def Phi(z):
    return mp.erfc(-mp.mpf(z) / mp.sqrt(2)) / 2


def dens(x):
    return mp.exp(-x * x / 2) / mp.sqrt(2 * mp.pi)


def upper_bvn(h, k, r):
    h, k, r = mp.mpf(h), mp.mpf(k), mp.mpf(r)
    if r == 0:
        return Phi(-h) * Phi(-k)
    s = mp.sqrt(1 - r * r)
    return mp.quad(lambda x: dens(x) * Phi((r * x - k) / s), [h, h + 3, h + 10, mp.inf])


def lower_bvn(h, k, r):
    return upper_bvn(-mp.mpf(h), -mp.mpf(k), r)


def tvn(h, rho):
    h1, h2, h3 = (mp.mpf(v) for v in h)
    r21, r31, r32 = (mp.mpf(v) for v in rho)
    s21, s31 = mp.sqrt(1 - r21 ** 2), mp.sqrt(1 - r31 ** 2)
    rc = (r32 - r21 * r31) / (s21 * s31)

    def f(t):
        return dens(t) * lower_bvn((h2 - r21 * t) / s21, (h3 - r31 * t) / s31, rc)

    return mp.quad(f, [-mp.inf, h1 - 10, h1 - 3, h1])


def joint_upper(mean_u, var_u, mean_z, var_z, cov):
    """P(U > 0, Z > 0) for jointly normal U, Z."""
    su, sz = mp.sqrt(var_u), mp.sqrt(var_z)
    return upper_bvn(-mean_u / su, -mean_z / sz, cov / (su * sz))


class Model:
    def __init__(self, pset):
        self.p = dict(zip(PARAMETERS, (mp.mpf(v) for v in pset)))
        p = self.p
        # (v_A, a_A, w_A): means and covariance; var(a_A) = 1.
        self.mean = mp.matrix([p["mva"], p["maa"], p["mwa"]])
        self.cov = mp.matrix([[p["svva"], p["svaa"], p["svwa"]],
                              [p["svaa"], 1, p["sawa"]],
                              [p["svwa"], p["sawa"], p["swwa"]]])

    def lin(self, c):
        c = mp.matrix(c)
        return (c.T * self.mean)[0], (c.T * self.cov * c)[0]

    def cross(self, c1, c2):
        return (mp.matrix(c1).T * self.cov * mp.matrix(c2))[0]

    def pr(self, x):
        p = self.p
        if x == 0:
            return mp.mpf(1) if p["mvb"] > p["mcb"] else (
                mp.mpf(0) if p["mvb"] < p["mcb"] else mp.mpf("0.5"))
        # x w_B + (1 - x) v_B > c_B, var(w_B) = 1.
        m = x * p["mwb"] + (1 - x) * p["mvb"] - p["mcb"]
        v = x * x + (1 - x) ** 2 * abs(p["svvb"]) + 2 * x * (1 - x) * p["svwb"]
        return Phi(m / mp.sqrt(v))

    def joint(self, q, case):
        s = self.p["msa"]
        if case == "c":     # a_A > w_A and (1 - q) v_A + q a_A > s_A
            d, z = [0, 1, -1], [1 - q, q, 0]
        else:               # w_A > a_A and (1 - q) v_A + q w_A > s_A
            d, z = [0, -1, 1], [1 - q, 0, q]
        md, vd = self.lin(d)
        mz, vz = self.lin(z)
        return joint_upper(md, vd, mz - s, vz, self.cross(d, z))

    def prior(self):
        md, vd = self.lin([0, -1, 1])
        return Phi(md / mp.sqrt(vd))

    def residual(self, x):
        q = self.pr(x)
        pc, pfn = self.joint(q, "c"), self.joint(q, "f")
        return x - pfn / (pc + pfn), q, pc + pfn

    def equilibrium(self):
        f = lambda x: self.residual(x)[0]
        lo, hi = mp.mpf("1e-12"), mp.mpf(1)
        assert f(lo) < 0 < f(hi), "no interior sign change"
        for _ in range(200):      # bisection: slow and certain
            mid = (lo + hi) / 2
            if f(mid) < 0:
                lo = mid
            else:
                hi = mid
            if hi - lo < mp.mpf("1e-25"):
                break
        x = (lo + hi) / 2
        _, q, pa = self.residual(x)
        return x, q, pa, self.prior()


BVN_POINTS = [(0, 0, 0.5), (0.5, -0.3, 0.3), (-1.2, 0.8, -0.6), (1.5, 2.0, 0.9),
              (-2.0, -1.0, -0.95), (0.25, 0.25, 0.0), (3.0, -3.0, 0.7)]

TVN_POINTS = [((0, 0, 0), (0.5, 0.5, 0.5)),
              ((0.5, -0.4, 1.1), (0.3, -0.2, 0.4)),
              ((-1.0, 0.7, 0.2), (-0.5, 0.25, 0.6)),
              ((2.0, 1.0, -0.5), (0.6, 0.2, -0.3))]

# Parameter sets in the default layout, each with a single interior
# equilibrium (v_B above c_B, so pr(0) = 1 and the residual changes sign).
EQ_SETS = [
    (0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0),
    (0.5, 0.3, -0.2, 0.4, 0.8, 0.2, -0.1, 0.3, 1.5, -0.5, 0.2, 0.6, 2.0, 0.4),
    (-0.2, 0.0, 0.5, 0.1, 1.2, -0.3, 0.4, -0.2, 0.7, 0.1, 0.3, -0.4, 0.5, -0.2),
    # a_A and w_A exchangeable: P(case f | A acts) = 1/2 at every belief.
    (0.2, 0.1, 0.3, 0.3, 1.0, 0.4, 0.4, 0.1, 1.0, 0.0, 0.5, 0.2, 1.0, 0.3),
]

EIGEN_MATRICES = [
    [[1, 0.9, 0.9], [0.9, 1, -0.9], [0.9, -0.9, 1]],
    [[4, 1, 0.5], [1, 3, 0.25], [0.5, 0.25, 2]],
]


def fmt(v):
    return repr(float(v))


def main():
    rows = []
    for h, k, r in BVN_POINTS:
        rows.append(("bvn", [h, k, r, upper_bvn(h, k, r)]))
    for h, rho in TVN_POINTS:
        rows.append(("tvn", list(h) + list(rho) + [tvn(h, rho)]))
    for s in EQ_SETS:
        rows.append(("eq", list(s) + list(Model(s).equilibrium())))
    for m in EIGEN_MATRICES:
        vals = sorted(mp.eigsy(mp.matrix(m))[0], key=lambda v: -abs(v))
        rows.append(("eigen", [m[i][j] for j in range(3) for i in range(3)] + vals))
    rows.append(("dottie", [mp.findroot(lambda x: mp.cos(x) - x, 0.75)]))

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "host_values.inc")
    with open(out, "w") as f:
        f.write("// Generated by gen_host_values.py (mpmath, 30 digits): "
                "{\"kind\", inputs..., outputs...}.\n")
        for kind, vals in rows:
            f.write("  {\"%s\", %s},\n" % (kind, ", ".join(fmt(v) for v in vals)))
    print("wrote", len(rows), "rows to", out, file=sys.stderr)


if __name__ == "__main__":
    main()
