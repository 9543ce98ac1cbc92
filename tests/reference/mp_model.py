"""The normal probabilities and the two-party model at high precision with
mpmath, independently of the library: every reference generator takes them
from here, at the precision it sets (mpmath.mp.dps).

Normal probabilities:

  Phi(z)          the standard normal distribution function (mpmath.ncdf),
                  exact at +-inf
  upper(h, k, r)  L = P(X > h, Y > k) for standard normal X, Y with
                  correlation r.  For |r| < 1, conditioning on X = x,
                    L = int_h^inf phi(x) Phi((r x - k) / sqrt(1 - r^2)) dx,
                  by tanh-sinh quadrature over pieces split at the centre
                  of the density and at the step of the Phi factor
                  (x = k / r, width sqrt(1 - r^2) / |r|), rescaled until
                  the value is known to full relative precision (the tails
                  go down to 1e-600), and checked against the same integral
                  with h and k exchanged.  At |r| >= 1 the values at
                  perfect correlation of the same sign, Phi(-max(h, k)) and
                  max(0, Phi(-h) - Phi(k)); infinite limits exactly.
  lower(h, k, r)  P(X < h, Y < k) = upper(-h, -k, r).
  plackett_upper(h, k, r)
                  the same for |r| < 1 by Plackett's identity, exact in
                  absolute terms and much faster: the model's form.
  trivariate(h, r21, r31, r32)
                  P(X1 < h1, X2 < h2, X3 < h3) by Plackett's identity (below).

The model.  Party A's (v, a, w) is normal with means (mva, maa, mwa) and
covariance S = [[svva, svaa, svwa], [svaa, 1, sawa], [svwa, sawa, swwa]];
party B's (v, w) has means (mvb, mwb), variances svvb and 1 and covariance
svwb.

  pr(x)  = P(x w_B + (1 - x) v_B > mcb)            (a fixed step at x = 0:
           1, 0 or 1/2 as mvb >, <, = mcb)
  pc(q)  = P(a - w > 0 and (1 - q) v + q a - msa > 0)
  pfn(q) = P(w - a > 0 and (1 - q) v + q w - msa > 0)
  g(x)   = x - pfn(q) / (pc(q) + pfn(q)),  q = pr(x)
           (for q = 0: x - prior, A acting on v alone, when mva > msa)

Each joint probability is that of two linear forms of (v, a, w) being
positive; their means, variances and correlation are vector products with
S, and the bivariate probability is plackett_upper.  A form without
variance (w constant when swwa = 0, at q = 1) is positive with probability
1 or 0 by the sign of its mean, and the joint probability is then
univariate.

write_table() writes a generated table in the one format of the tables:
the command that regenerates it, what the rows hold, then the rows.
"""
import math
import os
import sys

import mpmath
from mpmath import mpf

mpmath.mp.dps = 30


def Phi(z):
    if z == mpmath.inf:
        return mpf(1)
    if z == -mpmath.inf:
        return mpf(0)
    return mpmath.ncdf(z)


def density(x):
    return mpmath.exp(-x * x / 2) / mpmath.sqrt(2 * mpmath.pi)


def _conditional_integral(h, k, r):
    """int_h^inf phi(x) Phi((r x - k)/s) dx for |r| < 1, to full relative precision."""
    if r == 0:
        return Phi(-h) * Phi(-k)
    s = mpmath.sqrt((1 - r) * (1 + r))
    points = {mpf(v) for v in (-12, -6, -3, -1, 0, 1, 3, 6, 12)}
    centre, width = k / r, s / abs(r)
    for m in (0, 0.25, 1, 3, 10, 30):
        points.add(centre + m * width)
        points.add(centre - m * width)
    pts = [h] + sorted(p for p in points if p > h) + [mpmath.inf]
    # quad stops on an absolute error of about 10^-dps: rescale by the
    # previous estimate until the value is known to full relative precision.
    scale, value = mpf(1), None
    for _ in range(6):
        f = lambda x: density(x) * Phi((r * x - k) / s) / scale
        new = mpmath.quad(f, pts, maxdegree=10) * scale
        if value is not None and abs(new - value) <= abs(new) * mpf(10) ** (6 - mpmath.mp.dps):
            return new
        value, scale = new, abs(new) if new != 0 else scale
    raise RuntimeError("no convergence at %r" % ((h, k, r),))


def upper(h, k, r, check=True):
    """P(X > h, Y > k); check: also integrate with h and k exchanged and
    require agreement to all but 10 digits (values below 1e-330 aside)."""
    h, k, r = mpf(h), mpf(k), mpf(r)
    if h == mpmath.inf or k == mpmath.inf:
        return mpf(0)
    if h == -mpmath.inf:
        return Phi(-k)
    if k == -mpmath.inf:
        return Phi(-h)
    if r >= 1:
        return Phi(-max(h, k))
    if r <= -1:
        return max(mpf(0), Phi(-h) - Phi(k))
    one = _conditional_integral(h, k, r)
    if check:
        two = _conditional_integral(k, h, r)
        if abs(one - two) > mpf(10) ** (10 - mpmath.mp.dps) * abs(one) and abs(one) > mpf(10) ** -330:
            raise RuntimeError("the integral disagrees with itself at %r: %s vs %s" % ((h, k, r), one, two))
    return one


def lower(h, k, r):
    return upper(-mpf(h), -mpf(k), r)


def plackett_upper(h, k, r):
    """upper(h, k, r) for |r| < 1 by Plackett's identity,
      L = Phi(-h) Phi(-k) + int_0^r phi2(h, k, t) dt,
    exact to the working precision in absolute terms: some thirty times
    faster than the conditional integral, for the model's probabilities,
    whose arguments are moderate, and smooth in h, k and r, for numerical
    derivatives.  Near |r| = 1 the density peaks within about 1 - |r| of
    t = r: the quadrature is split at geometric distances from that end."""
    h, k, r = mpf(h), mpf(k), mpf(r)

    def density2(t):
        one = 1 - t * t
        return mpmath.exp(-(h * h - 2 * t * h * k + k * k) / (2 * one)) / (2 * mpmath.pi * mpmath.sqrt(one))
    om = 1 - abs(r)
    cuts = [r - mpmath.sign(r) * c * om for c in (10 ** 6, 10 ** 4, 100, 10, 1) if c * om < abs(r) / 2]
    return Phi(-h) * Phi(-k) + mpmath.quad(density2, [0] + cuts + [r])


# ---- The trivariate normal distribution function --------------------------
#
# P(X1 < h1, X2 < h2, X3 < h3) by Plackett's identity: for a correlation
# matrix R and limits h, dP/dr_ij = phi2(h_i, h_j; r_ij) P(X_k < h_k | X_i =
# h_i, X_j = h_j), the density of the pair times a univariate conditional
# probability.  Along the path R(t) = t R (off the diagonal), from
# independence at t = 0,
#   P(R) = Phi(h1) Phi(h2) Phi(h3)
#        + int_0^1 sum_{i<j} r_ij phi2(h_i, h_j; t r_ij) Phi((h_k - m(t)) / s(t)) dt,
# with m(t), s(t) the conditional mean and standard deviation of X_k, in
# closed form.  The integrand is smooth on [0, 1), with an integrable
# endpoint singularity at t = 1 when R is singular, which tanh-sinh
# quadrature takes.  Two variables that coincide or are opposite (|r| = 1)
# are also computed by their exact reduction to a bivariate probability, and
# the two results must agree; so must zero limits with the orthant formula
# 1/8 + (asin r21 + asin r31 + asin r32) / (4 pi).  (A nested quadrature
# conditioning on X3, run once on three of the general cases, matched these
# values to 25 digits.)  A limit of -inf gives 0 and a limit of +inf drops
# its variable.

def phi2(a, b, r):
    q = 1 - r * r
    return mpmath.exp(-(a * a - 2 * r * a * b + b * b) / (2 * q)) / (2 * mpmath.pi * mpmath.sqrt(q))


def _plackett(h, R):
    def dP(t):
        total = mpf(0)
        for i, j, k in ((0, 1, 2), (0, 2, 1), (1, 2, 0)):
            rij = R[i][j]
            if rij == 0:
                continue
            r, rki, rkj = t * rij, t * R[k][i], t * R[k][j]
            q = 1 - r * r
            m = ((rki - r * rkj) * h[i] + (rkj - r * rki) * h[j]) / q
            v = 1 - (rki * rki + rkj * rkj - 2 * r * rki * rkj) / q
            if v <= 0:
                cond = mpf(1) if h[k] > m else mpf(0)
            else:
                cond = Phi((h[k] - m) / mpmath.sqrt(v))
            total += rij * phi2(h[i], h[j], r) * cond
        return total

    base = Phi(h[0]) * Phi(h[1]) * Phi(h[2])
    if all(R[i][j] == 0 for i, j in ((0, 1), (0, 2), (1, 2))):
        return base
    return base + mpmath.quad(dP, [0, 1])


def _reduced(h, R):
    """Exact reduction when some pair coincides or is opposite."""
    for i, j, k in ((0, 1, 2), (0, 2, 1), (1, 2, 0)):
        s = R[i][j]
        if abs(s) != 1:
            continue
        if s > 0:  # X_j = X_i
            return lower(min(h[i], h[j]), h[k], R[i][k])
        if not h[i] > -h[j]:  # X_j = -X_i: -h_j < X_i < h_i
            return mpf(0)
        return max(mpf(0), lower(h[i], h[k], R[i][k]) - lower(-h[j], h[k], R[i][k]))
    return None


def trivariate(h, r21, r31, r32):
    """P(X1 < h1, X2 < h2, X3 < h3), r21 = corr(X2, X1), r31 = corr(X3, X1),
    r32 = corr(X3, X2); limits are doubles, infinite ones included."""
    h = [mpf(x) if math.isfinite(x) else (mpmath.inf if x > 0 else -mpmath.inf) for x in h]
    R = [[mpf(1), mpf(r21), mpf(r31)],
         [mpf(r21), mpf(1), mpf(r32)],
         [mpf(r31), mpf(r32), mpf(1)]]
    if any(x == -mpmath.inf for x in h):
        return mpf(0)
    keep = [m for m in range(3) if h[m] != mpmath.inf]
    if len(keep) == 0:
        return mpf(1)
    if len(keep) == 1:
        return Phi(h[keep[0]])
    if len(keep) == 2:
        return lower(h[keep[0]], h[keep[1]], R[keep[0]][keep[1]])
    p = _plackett(h, R)
    q = _reduced(h, R)
    if q is not None and abs(p - q) > mpf("1e-20"):
        raise RuntimeError("reduction disagrees at %r: %s vs %s" % ((h, r21, r31, r32), p, q))
    value = q if q is not None else p
    if all(x == 0 for x in h):
        o = mpf(1) / 8 + (mpmath.asin(R[0][1]) + mpmath.asin(R[0][2]) + mpmath.asin(R[1][2])) / (4 * mpmath.pi)
        if abs(value - o) > mpf("1e-30"):
            raise RuntimeError("orthant formula disagrees at %r: %s vs %s" % ((r21, r31, r32), value, o))
    return value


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
    return plackett_upper(-mean1 / s1, -mean2 / s2, r)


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

    def pc(self, q):
        mean = (1 - q) * self.mva + q * self.maa - self.msa
        return both_positive(self.maa - self.mwa, [0, 1, -1], mean, [1 - q, q, 0], self.S)

    def pfn(self, q):
        mean = (1 - q) * self.mva + q * self.mwa - self.msa
        return both_positive(self.mwa - self.maa, [0, -1, 1], mean, [1 - q, 0, q], self.S)

    def residual(self, x):
        """(g(x), pr(x), pa(x)); g is None where A never acts."""
        q = self.pr(x)
        if q == 0:
            pa = mpf(1) if self.mva > self.msa else mpf(0) if self.mva < self.msa else mpf(0.5)
            return (None if pa == 0 else x - self.prior()), q, pa
        pc, pf = self.pc(q), self.pfn(q)
        return x - pf / (pc + pf), q, pc + pf


def write_table(script, name, about, rows):
    """Writes the table `name` beside the generator `script`, or into the
    directory KZRV_REFERENCE_DIR when it is set: the command, the lines of
    `about` as comments, then the rows (strings, comment lines allowed)."""
    out_dir = os.environ.get("KZRV_REFERENCE_DIR") or os.path.dirname(os.path.abspath(script))
    out = os.path.join(out_dir, name)
    with open(out, "w") as f:
        f.write("// Generated by: python3 tests/reference/%s\n" % os.path.basename(script))
        for line in about.strip("\n").split("\n"):
            f.write("// %s\n" % line if line else "//\n")
        f.write("\n".join(rows))
        f.write("\n")
    print("wrote", len(rows), "rows to", out, file=sys.stderr)
