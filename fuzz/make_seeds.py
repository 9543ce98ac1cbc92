#!/usr/bin/env python3
"""Writes the seed corpus fuzz/corpus/<target>/ in the input format of
fuzz/fuzz_input.hpp: a selector byte per double (below 64 an edge value by
index, 64..159 the next eight bytes as the bit pattern, 160 and above a
moderate value from four bytes), a selector byte and four bytes for a value
between two bounds, a selector byte and four bytes for an integer.

The seeds are the cases that found faults, the edge values of each routine
and a few ordinary calls; the fuzzers grow from there.  Run it from
anywhere; it rewrites the corpus."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
EDGE = {"nan": 0, "-nan": 1, "inf": 2, "-inf": 3, "0": 4, "-0": 5, "1": 6, "-1": 7,
        "max": 8, "-max": 9, "denorm": 12, "1e300": 16, "-1e300": 17, "1e200": 18,
        "-1e200": 19, "37": 24, "-37": 25, "38": 28, "-38": 29, "8.5": 30, "-8.5": 31,
        "0.8": 36, "-0.8": 37, "0.925": 38, "-0.925": 39, "0.5": 44, "-0.5": 45}


def raw(v):
    return bytes([100]) + struct.pack("<d", v)


def edge(name):
    return bytes([EDGE[name]])


def real(v):
    return edge(v) if isinstance(v, str) else raw(v)


def frac(lo, hi, v):
    """between(lo, hi) drawing v (to 1/2^32 of the range)."""
    t = round((v - lo) / (hi - lo) * 4294967295.0)
    return bytes([200]) + struct.pack("<I", max(0, min(4294967295, t)))


def integer(lo, v):
    return bytes([200]) + struct.pack("<I", v - lo)


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    # Phi: every edge value, then the split point's neighbours and the
    # cut-off.
    write("phid", "edges", bytes(range(64)))
    write("phid", "split", b"".join(raw(v) for v in (
        7.071067811865475, 7.0710678118654755, -7.071067811865475, 37.0, -37.0, 1.0, -3.0)))

    # Bivariate: (mode, h, k, r).  Huge finite limits once gave NaN (h k,
    # h^2 or (h - k)^2 overflow); a NaN k at r = 1 once gave a number.
    cases = [
        ("huge_equal", 0, 1e200, 1e200, 0.5),
        ("huge_opposite", 0, 1e300, -1e300, -0.5),
        ("huge_high_corr", 0, -1e200, 5.0, 0.95),
        ("huge_both_high_corr", 0, 1e308, -1e308, 0.9),
        ("nan_k_perfect", 0, 0.0, "nan", 1.0),
        ("nan_h_perfect", 0, "nan", 0.0, 1.0),
        ("switch_08", 0, 0.5, 0.2, "0.8"),
        ("switch_0925", 0, -1.0, 2.0, "-0.925"),
        ("inf_nan", 0, "-inf", "nan", 0.3),
        ("ordinary", 0, 0.5, -0.3, 0.4),
    ]
    for name, mode, h, k, r in cases:
        write("bivariate", name, bytes([mode]) + real(h) + real(k) + real(r))

    # The rational arcsine method: its switches, the tail form, perfect
    # correlation nearly reached, the limits' edges.
    cases = [
        ("switch_085", 0, 0.3, -0.2, 0.085), ("switch_095", 0, 1.2, 1.2, -0.95),
        ("tail", 0, 4.0, 5.0, -0.6), ("tail_positive_r", 0, 7.0, 7.5, 0.4),
        ("near_minus_one", 0, 0.2, 0.3, -0.9999999), ("near_one", 0, 2.0, 2.5, 0.9999999),
        ("huge_opposite", 0, 1e300, -1e300, -0.5), ("inf_nan", 0, "-inf", "nan", 0.3),
        ("nan_limit", 0, "nan", 1.0, -0.3), ("large", 0, "37", "-37", 0.96),
    ]
    for name, mode, h, k, r in cases:
        write("rational", name, bytes([mode]) + real(h) + real(k) + real(r))

    # Integrator: mode, a, b, tol, degree, coefficients, hostile values.
    def integ(name, mode, a, b, tol_exp, degree, coeffs, hostile=()):
        data = bytes([mode]) + frac(-50, 50, a) + frac(-50, 50, b) + frac(0, 20, tol_exp)
        data += integer(0, degree) + b"".join(frac(-10, 10, c) for c in coeffs)
        data += b"".join(real(v) for v in hostile)
        write("integrator", name, data)
    integ("degree21", 0, -3.0, 4.0, 14.0, 21, [1.0] * 22)
    integ("reversed", 0, 5.0, -5.0, 10.0, 3, [1.0, -2.0, 0.5, 3.0])
    integ("empty_interval", 0, 2.0, 2.0, 16.0, 2, [1.0, 1.0, 1.0])
    write("integrator", "hostile_tol",
          bytes([16 | 3]) + frac(-50, 50, 0.0) + frac(-50, 50, 1.0) + edge("nan") +
          integer(0, 1) + b"".join(real(v) for v in ("nan", "inf", "-inf", "max", "0", 1.0, 2.0, 3.0)))

    # Trivariate: mode 1|2 takes raw reals for limits and correlations.
    def tri(name, limits, correl):
        write("trivariate", name, bytes([3]) + b"".join(real(v) for v in limits) +
              b"".join(real(v) for v in correl))
    tri("centre", (0.0, 0.0, 0.0), (0.5, 0.5, 0.5))
    tri("beyond_85", (9.0, 0.5, -1.0), (0.3, 0.2, 0.1))
    tri("below_85", (-9.0, 0.5, -1.0), (0.3, 0.2, 0.1))
    tri("huge", ("1e300", -0.2, 0.4), (0.6, -0.3, 0.2))
    tri("singular", (0.5, 0.5, 0.5), (1.0, 0.5, 0.5))
    tri("nan", ("nan", 0.0, 1.0), (0.2, 0.2, 0.2))

    # Kaiser: mode, n, nrow or its offset, strides, evals stride, elements.
    def kai(name, mode, n, nrow_bytes, inner, outer, es, values):
        data = bytes([mode]) + integer(-2, n) + nrow_bytes + bytes([inner, outer, es])
        data += b"".join(frac(-10, 10, v) for v in values)
        write("kaiser", name, data)
    kai("order3", 0, 3, bytes([0]), 0, 0, 0, [2, 1, 0, 2, 1, 2])
    kai("negative_strides", 4 | 8 | 16, 4, bytes([1]), 1, 2, 2, [1, 0.5, 0.2, 0.1, 2, 0.3, 0.4, 3, 0.6, 4])
    kai("row_major", 2, 5, bytes([2]), 2, 1, 1, [float(i % 7) - 3 for i in range(15)])
    kai("n_above_nrow", 1, 4, integer(-2, 3), 0, 0, 0, [])
    kai("n_zero", 0, 0, bytes([0]), 0, 0, 0, [])
    write("kaiser", "n_int_min", bytes([1]) + bytes([9]) + bytes([1]))

    # Model: mode, (permutation), (changes), n, tol, 14 n parameters, g_pset.
    valid = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5]
    def params(values):
        return b"".join(bytes([0]) + raw(v) if not isinstance(v, str) else bytes([0]) + edge(v)
                        for v in values)
    def model(name, mode, head, n, tol, sets):
        data = bytes([mode]) + head
        data += (integer(-3, n) if mode & 4 else bytes([n]))
        data += real(tol) if mode & 8 else frac(1, 16, 10)
        for s in sets:
            data += params(s)
        write("model", name, data)
    model("one_valid", 0, b"", 1, 1e-10, [valid])
    model("three_second_invalid", 0, b"", 3, 1e-10,
          [valid, valid[:12] + [-1.0, 0.5], valid])
    model("huge_means", 8, b"", 2, 0.0,
          [[1e200, -1e200, 1e300, -1e300] + valid[4:9] + [1e308, -1e308, 1e200] + valid[12:],
           valid])
    model("nan_tol", 8, b"", 1, "nan", [valid])
    model("registry_hostile", 2, bytes([2, 0, 0, 5, 200]) + struct.pack("<I", 0), 1, 1e-10, [valid])
    model("n_negative", 4, b"", -1, 1e-10, [])

    # Refined solve: mode, tol, grid, 14 parameters.
    def refined(name, mode, tol, grid, values):
        data = bytes([mode]) + (real(tol) if mode & 1 else frac(1, 16, tol))
        data += integer(1, grid) + params(values)
        write("refined", name, data)
    refined("one_valid", 0, 10, 20, valid)
    refined("three_roots", 0, 14, 64,
            [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98])
    refined("nan_at_zero", 1, 0.0, 8,
            [0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0])
    refined("degenerate_jump", 1, "nan", 4,
            [0.11, 0.47, -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35])

    # zeroin: mode, ax, bx, abstol, (reltol), pieces, sequence.
    def zero(name, mode, ax, bx, abstol, reltol, pieces):
        data = bytes([mode]) + (real(ax) if mode & 1 else frac(-10, 10, ax))
        data += real(bx) if mode & 2 else frac(-10, 10, bx)
        data += real(abstol) if mode & 4 else frac(0, 18, abstol)
        if mode & 8:
            data += real(reltol)
        data += bytes([len(pieces) - 1])
        for value, slope, start in pieces:
            data += bytes([1]) + frac(-5, 5, value) + frac(-5, 5, slope) + frac(-10, 10, start)
        write("zeroin", name, data)
    zero("line", 16, -1.0, 2.0, 12.0, None, [(-0.3, 1.0, 0.0)])
    zero("steps", 16, -8.0, 9.0, 15.0, None, [(-2.0, 0.0, -1.0), (0.5, 0.0, 3.0), (1.0, 2.0, 0.0)])
    # Ends at the top of the range and of opposite signs: c - b overflows.
    zero("overflowing_bracket", 1 | 2 | 4 | 8, "-max", "max", 0.0, 0.0, [(0.0, 1.0, 0.0)])
    zero("nan_ends", 1 | 2 | 4 | 8, "max", -5.5564066769965942e+295, "nan", "-1",
         [(0.0, 1.0, 0.0)])
    zero("same_sign", 16, 1.0, 2.0, 10.0, None, [(1.0, 0.0, 0.0)])


if __name__ == "__main__":
    main()
