#!/usr/bin/env python3
"""Writes joint_action_table.inc: party A's joint action probabilities from the
covariance matrix of (v_A, a_A, w_A), at 30 digits, rounded to double.

For a weight q the two events are linear in (v_A, a_A, w_A):
    case c:  D = a_A - w_A > 0  and  V = (1 - q) v_A + q a_A > s_A
    case f:  D = w_A - a_A > 0  and  V = (1 - q) v_A + q w_A > s_A
Their means, variances and covariance come from the mean vector and the
3 x 3 covariance matrix (Var a_A = 1) as quadratic forms, and each
probability is P(D > 0, V > s_A) = L(-E D / sd D, (s_A - E V) / sd V, rho),
with the bivariate upper probability L of mp_model.py (one-dimensional
integration).  Rows are {q, the 14 values of the parameter set in their
standard order, pc, pfn}.
"""
import mpmath

from mp_model import upper, write_table

mpmath.mp.dps = 30

# msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
sets = [
    [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0],
    [0.5, -0.4, 0.8, -0.2, 2.0, -0.6, 0.9, -0.3, 1.5, 0.2, -0.1, 0.4, 0.8, 0.1],
    [-0.3, 0.1, 0.4, 0.5, 1.0, 0.9, 0.85, 0.7, 1.2, 0.0, 0.0, 0.0, 1.0, 0.0],
    [1.2, 0.3, -0.5, 0.6, 0.4, 0.1, -0.2, 0.05, 0.7, 0.0, 0.0, 0.0, 1.0, 0.0],
    [0.2, 0.0, 0.1, -0.1, 1.0, -0.55, 0.8, -0.1, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0],
]
weights = [0.0, 0.1, 0.35, 0.5, 0.8, 1.0]


def joint(q, p, case):
    msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa = [mpmath.mpf(x) for x in p[:9]]
    q = mpmath.mpf(q)
    mean = mpmath.matrix([mva, maa, mwa])
    cov = mpmath.matrix([[svva, svaa, svwa], [svaa, 1, sawa], [svwa, sawa, swwa]])
    mpmath.cholesky(cov)  # raises unless the set is a proper covariance matrix
    if case == "c":
        d = mpmath.matrix([0, 1, -1])
        v = mpmath.matrix([1 - q, q, 0])
    else:
        d = mpmath.matrix([0, -1, 1])
        v = mpmath.matrix([1 - q, 0, q])
    ed = (d.T * mean)[0]
    ev = (v.T * mean)[0]
    vd = (d.T * cov * d)[0]
    vv = (v.T * cov * v)[0]
    cdv = (d.T * cov * v)[0]
    sd, sv = mpmath.sqrt(vd), mpmath.sqrt(vv)
    return upper(-ed / sd, (msa - ev) / sv, cdv / (sd * sv))


if __name__ == "__main__":
    rows = []
    for p in sets:
        for q in weights:
            vals = ", ".join(repr(x) for x in p)
            rows.append("  {%r, {%s}, %r, %r}," % (q, vals, float(joint(q, p, "c")),
                                                   float(joint(q, p, "f"))))
    write_table(__file__, "joint_action_table.inc",
                "mpmath, 30 digits.  Rows: {q, parameter set, pc, pfn}.", rows)
