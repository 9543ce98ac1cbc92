"""The two-party model at high precision with mpmath, independently of the
library: the reference generators of the equilibrium tables share it.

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
"""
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
