#!/usr/bin/env python3
"""Writes host_values.inc: reference values for the R, Python and C host tests.

Everything is computed with mpmath at 30 significant digits from the
probabilistic definitions, independently of the library's algorithms (the
normal probabilities and the model of mp_model.py):

  bvn    P(X > h, Y > k) for a standard bivariate normal with correlation r,
         as the integral over x > h of phi(x) Phi((r x - k) / sqrt(1 - r^2)).
  tvn    P(X1 < h1, X2 < h2, X3 < h3), by Plackett's identity.
  eq     the equilibrium of a parameter set: the root x* in (0, 1) of
         x - P(case f | A acts), with the two joint probabilities formed from
         the covariance matrix of (v_A, a_A, w_A) by linear algebra; also
         pr(x*), pa(x*) and the prior P(w_A > a_A).
  eigen  eigenvalues of a symmetric 3 x 3 matrix (mpmath.eigsy), listed by
         decreasing absolute value: (9 elements by columns, 3 values).
  dottie the root of cos(x) = x.

Row format: {"kind", inputs..., outputs...}, numbers rounded to double.
"""
import mpmath as mp

from mp_model import Model, trivariate, upper, write_table

mp.mp.dps = 30


def equilibrium(model):
    """(x*, pr(x*), pa(x*), prior) of a set with one interior root."""
    f = lambda x: model.residual(x)[0]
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
    _, q, pa = model.residual(x)
    return x, q, pa, model.prior()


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
        rows.append(("bvn", [h, k, r, upper(h, k, r)]))
    for h, rho in TVN_POINTS:
        rows.append(("tvn", list(h) + list(rho) + [trivariate(h, *rho)]))
    for s in EQ_SETS:
        rows.append(("eq", list(s) + list(equilibrium(Model(s)))))
    for m in EIGEN_MATRICES:
        vals = sorted(mp.eigsy(mp.matrix(m))[0], key=lambda v: -abs(v))
        rows.append(("eigen", [m[i][j] for j in range(3) for i in range(3)] + vals))
    rows.append(("dottie", [mp.findroot(lambda x: mp.cos(x) - x, 0.75)]))

    write_table(__file__, "host_values.inc",
                "mpmath, 30 digits.  Rows: {\"kind\", inputs..., outputs...}.",
                ["  {\"%s\", %s}," % (kind, ", ".join(fmt(v) for v in vals)) for kind, vals in rows])

if __name__ == "__main__":
    main()
