"""Bad arguments to kzrv: each raises TypeError or ValueError with a message
that names the argument and what it expected; nothing is padded,
truncated, rounded or wrapped.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_arguments
"""
import array
import ctypes
import inspect
import math
import unittest

import kzrv
from kzrv import _loading, _signatures, legacy
from kzrv._inputs import np
from support import VALID

pd = None
if np is not None:
    try:
        import pandas as pd
    except ImportError:
        pd = None

nan = float("nan")
NAMED = dict(zip(kzrv.PARAMETERS, VALID))
SETS = "a parameter set \\(14 numbers or a mapping by name\\)"

# (call, exception, message pattern): every entry in both modes (with and
# without numpy).
CASES = [
    # parameter sets
    (lambda: kzrv.solve(None), TypeError, "^psets: expected %s.*, got None$" % SETS),
    (lambda: kzrv.check(None), TypeError, "^psets: expected %s.*, got None$" % SETS),
    (lambda: kzrv.solve(VALID[:13]), ValueError,
     "^psets: a parameter set has 14 values, got 13$"),
    (lambda: kzrv.solve(VALID + [0.0]), ValueError,
     "^psets: a parameter set has 14 values, got 15$"),
    (lambda: kzrv.solve(0.5), TypeError, "^psets: expected .*, got float$"),
    (lambda: kzrv.check("abc"), TypeError, "^psets: expected .*, got str 'abc'$"),
    (lambda: kzrv.solve(bytes(14)), TypeError, "^psets: expected .*, got bytes"),
    (lambda: kzrv.solve(bytearray(14)), TypeError, "^psets: expected .*, got bytearray"),
    (lambda: kzrv.solve([VALID, VALID[:13]]), ValueError,
     "^psets\\[1\\]: a parameter set has 14 values, got 13$"),
    (lambda: kzrv.solve([VALID, "abc"]), TypeError,
     "^psets\\[1\\]: expected %s, got str 'abc'$" % SETS),
    (lambda: kzrv.solve([VALID, 0.5]), TypeError,
     "^psets\\[1\\]: expected %s, got float$" % SETS),
    (lambda: kzrv.solve(VALID[:3] + [1j] + VALID[4:]), TypeError,
     "^psets\\[3\\]: expected a real number \\(mwa\\), got complex$"),
    (lambda: kzrv.solve([VALID, None]), TypeError,
     "^psets\\[1\\]: expected %s, got None$" % SETS),
    (lambda: kzrv.solve([VALID[:3] + ["0.3"] + VALID[4:]]), TypeError,
     "^psets\\[0\\]\\[3\\]: expected a real number \\(mwa\\), got str '0.3'$"),
    (lambda: kzrv.solve(VALID[:2] + [10 ** 400] + VALID[3:]), ValueError,
     "^psets\\[2\\]: 1000*0 is beyond the range of a double$"),
    (lambda: kzrv.phi(10 ** 400), ValueError, "^z: 1000*0 is beyond the range of a double$"),
    (lambda: kzrv.bvnd([0.0, -10 ** 400], 0.0, 0.0), ValueError,
     "^h(\\[1\\])?: -1000*0 is beyond the range of a double$"),
    (lambda: kzrv.solve(VALID[:5] + [True] + VALID[6:]), TypeError,
     "^psets\\[5\\]: expected a real number \\(svaa\\), got bool$"),
    (lambda: kzrv.solve(dict(NAMED, foo=1.0)), ValueError, "^psets: .*; unknown: foo$"),
    (lambda: kzrv.solve({k: v for k, v in NAMED.items() if k != "svwb"}), ValueError,
     "^psets: expected the quantities msa, .*, svwb by name; missing: svwb$"),
    (lambda: kzrv.solve(dict(NAMED, mwa="0.3")), TypeError,
     "^psets\\['mwa'\\]: expected a real number, got str '0.3'$"),
    (lambda: kzrv.solve(NAMED, layout=list(range(1, 15))), ValueError,
     "^layout: sets given by name are in the standard order; give no layout$"),
    (lambda: kzrv.solve(VALID, axis=1), ValueError, "^axis: given only for a two-dim"),
    (lambda: kzrv.solve(VALID, axis=2), ValueError, "^axis: expected 0 .* or 1 .*, got 2$"),
    # layouts
    (lambda: kzrv.solve(VALID, layout=[1.9] * 14), TypeError,
     "^layout\\[0\\]: expected an integer, got float$"),
    (lambda: kzrv.solve(VALID, layout=list(range(1, 14))), ValueError,
     "^layout: expected 14 positions, got 13$"),
    (lambda: kzrv.solve(VALID, layout=[2 ** 31] + list(range(2, 15))), ValueError,
     "^layout\\[0\\]: expected an integer from -2147483648 to 2147483647, got 2147483648$"),
    (lambda: kzrv.solve(VALID, layout="abcdefghijklmn"), TypeError,
     "^layout: expected 14 integer positions or a mapping by name, got str"),
    (lambda: kzrv.check(VALID, layout={"msa": 1}), ValueError, "^layout: .*; missing: mva"),
    # counts, tolerances, choices
    (lambda: kzrv.solve(VALID, threads=2 ** 32), ValueError,
     "^threads: expected an integer from -2147483648 to 2147483647, got 4294967296$"),
    (lambda: kzrv.solve(VALID, threads=-1), ValueError, "^threads must be >= 0$"),
    (lambda: kzrv.equilibria([VALID], threads=-1), ValueError, "^threads must be >= 0$"),
    (lambda: kzrv.solve(VALID, tol=nan), ValueError, "^tol must be a finite number >= 0$"),
    (lambda: kzrv.equilibria(VALID, tol=-1), ValueError, "^tol must be a finite number >= 0$"),
    (lambda: kzrv.solve(VALID, threads=2.0), TypeError,
     "^threads: expected an integer, got float$"),
    (lambda: kzrv.solve(VALID, threads=True), TypeError,
     "^threads: expected an integer, got bool$"),
    (lambda: kzrv.equilibria(VALID, grid=2 ** 64 + 10), ValueError,
     "^grid: expected an integer from -9223372036854775808 to 9223372036854775807, got "
     "18446744073709551626$"),
    (lambda: kzrv.equilibria(VALID, grid=10.0), TypeError,
     "^grid: expected an integer, got float$"),
    (lambda: kzrv.equilibria(VALID, grid=0), ValueError, "^grid must be >= 1$"),
    (lambda: kzrv.solve(VALID, tol="1e-10"), TypeError,
     "^tol: expected a real number, got str '1e-10'$"),
    (lambda: kzrv.solve(VALID, tol=None), TypeError, "^tol: expected a real number, got None$"),
    (lambda: kzrv.solve(VALID, method="fast"), ValueError, "^method must be legacy or refined$"),
    (lambda: kzrv.solve(VALID, method=1), TypeError,
     "^method: expected one of 'legacy', 'refined', got int$"),
    (lambda: kzrv.equilibria(VALID, method="legacy", sensitivities=True), ValueError,
     "^sensitivities need the refined method$"),
    (lambda: kzrv.equilibria(VALID, method="Refined"), ValueError,
     "^method must be legacy or refined$"),
    (lambda: kzrv.solve(VALID, sensitivities=1), TypeError,
     "^sensitivities: expected True or False, got int$"),
    (lambda: kzrv.Reentrant().solve_threaded([VALID], threads=2 ** 32), ValueError,
     "^threads: expected an integer from 0 to 2147483647, got 4294967296$"),
    # kernels
    (lambda: kzrv.phi(None), TypeError, "^z: expected a real number or .*, got None$"),
    (lambda: kzrv.phi("0.5"), TypeError, "^z: expected a real number or .*, got str '0.5'$"),
    (lambda: kzrv.phi(True), TypeError, "^z: expected a real number or"),
    (lambda: kzrv.bvnd(0.0, ["x", 1.0], 0.5), TypeError,
     "^k(\\[0\\])?: expected (a )?real numbers?"),
    (lambda: kzrv.bvnd([0.0, 1.0], [0.0, 1.0, 2.0], 0.5), ValueError, "^h, k, r: "),
    (lambda: kzrv.tvn([1.0, 2.0], [0.0, 0.0, 0.0]), ValueError,
     "^limit: expected the 3 values \\(h1, h2, h3\\)(| along the last axis), got shape \\(2,\\)$"),
    (lambda: kzrv.tvn([0.0, 0.0, 0.0], 0.5), ValueError,
     "^correl: expected the 3 values \\(rho21, rho31, rho32\\).*, got a number$"),
    (lambda: kzrv.tvn(None, [0.0, 0.0, 0.0]), TypeError, "^limit: expected a real number"),
    (lambda: kzrv.pr(0.5, [VALID, VALID]), ValueError,
     "^pset: expected one parameter set, got a batch$"),
    (lambda: kzrv.pr(0.5, VALID[:13]), ValueError,
     "^pset: a parameter set has 14 values, got 13$"),
    (lambda: kzrv.residual("x", VALID), TypeError, "^x: expected a real number"),
    (lambda: kzrv.prior(None), TypeError, "^pset: expected"),
    (lambda: kzrv.zeroin(None, 0.0, 1.0, 1e-9), TypeError,
     "^f: expected a callable of one float, got NoneType$"),
    (lambda: kzrv.zeroin(math.cos, "0", 1.0, 1e-9), TypeError, "^a: expected a real number"),
    (lambda: kzrv.zeroin(lambda x: x * x + 1.0, 0.0, 2.0, 1e-9), ValueError,
     "^a, b: f\\(a\\) = 1 and f\\(b\\) = 5 have no sign change on \\[0, 2\\]$"),
    (lambda: kzrv.zeroin(lambda x: x - 0.5, -math.inf, 1.0, 1e-10), ValueError,
     "^a, b: the ends must be finite numbers, got a = -inf, b = 1$"),
    (lambda: kzrv.find_root(lambda x: x - 0.5, 0.0, math.inf, 1e-10), ValueError,
     "^a, b: the ends must be finite numbers, got a = 0, b = inf$"),
    (lambda: kzrv.find_root(lambda x: x > 0.5, math.nan, 1.0, 1e-10), ValueError,
     "^a, b: the ends must be finite numbers, got a = nan, b = 1$"),
    (lambda: kzrv.eigen(memoryview(array.array("d", [0.0] * 6)).cast("B").cast("d", [2, 3])),
     ValueError, "^matrix: expected a square matrix"),
    (lambda: kzrv.eigen([[[1.0, 0.0], [0.0, 1.0]]] * 2), (TypeError, ValueError),
     "^matrix(\\[0\\]\\[0\\])?: expected a (square matrix|real number)"),
    (lambda: kzrv.eigen([[1.0, 2.0], [3.0]]), ValueError,
     "^matrix: expected a (square matrix|rectangular array)"),
    (lambda: kzrv.eigen("ab"), TypeError, "^matrix: expected a square matrix"),
    (lambda: kzrv.meaning(1.5), TypeError, "^code: expected an integer, got float$"),
    (lambda: kzrv.meaning("1"), TypeError, "^code: expected an integer, got str$"),
    # the legacy surface
    (lambda: legacy.solve_batch(array.array("d", [0.0] * 13)), ValueError,
     "^psets: a flat batch is an array\\('d'\\) of 14 n values$"),
    (lambda: legacy.solve_batch(None), TypeError, "^psets: expected"),
    (lambda: legacy.solve_batch(VALID, tol=None), TypeError, "^tol: expected a real number"),
    (lambda: legacy.load().check(VALID[:13]), ValueError, "^psets: a parameter set has 14"),
]

NUMPY_CASES = [] if np is None else [
    (lambda: kzrv.eigen(np.zeros((2, 2, 2))), ValueError,
     "^matrix: expected a square matrix, got shape \\(2, 2, 2\\)$"),
    (lambda: kzrv.eigen(memoryview(np.zeros((2, 3)))), ValueError,
     "^matrix: expected a square matrix, got shape \\(2, 3\\)$"),
    (lambda: kzrv.solve(np.zeros((14, 14))), ValueError,
     "^psets: a \\(14, 14\\) array holds its sets as rows or as columns: say which with "
     "axis=1 \\(one set a row\\) or axis=0 \\(a column\\)$"),
    (lambda: kzrv.solve(np.zeros((14, 3))), ValueError,
     "^psets: expected an array of shape \\(n, 14\\), one set a row, got shape \\(14, 3\\) "
     "\\(axis=0 reads one set a column\\)$"),
    (lambda: kzrv.solve(np.zeros((3, 14)), axis=0), ValueError,
     "^psets: axis 0 holds the 14 values of a set, got shape \\(3, 14\\)$"),
    (lambda: kzrv.solve(np.zeros((2, 3, 14))), ValueError,
     "^psets: expected an array of shape \\(n, 14\\) or \\(14,\\), got shape \\(2, 3, 14\\)$"),
    (lambda: kzrv.solve(np.zeros(13)), ValueError,
     "^psets: a parameter set has 14 values, got 13$"),
    (lambda: kzrv.solve(np.array(["a"] * 14)), TypeError,
     "^psets: expected real numbers, got an array of dtype <U1$"),
    (lambda: kzrv.solve(np.ones(14, dtype=bool)), TypeError,
     "^psets: expected real numbers, got an array of dtype bool$"),
    (lambda: kzrv.solve(np.array(VALID, dtype=complex)), TypeError,
     "^psets: expected real numbers, got an array of dtype complex128$"),
    (lambda: kzrv.solve(np.array(VALID[:13] + ["x"], dtype=object)), TypeError,
     "^psets: expected real numbers or missing values, got str 'x'$"),
    (lambda: kzrv.solve(VALID, layout=np.full(14, 1.0)), TypeError,
     "^layout\\[0\\]: expected an integer, got float64$"),
    (lambda: kzrv.bvnd(np.zeros(3), np.zeros(2), 0.5), ValueError,
     "^h, k, r: shapes \\(3,\\), \\(2,\\) do not broadcast together$"),
    (lambda: kzrv.phi(np.array(["1"])), TypeError,
     "^z: expected real numbers, got an array of dtype <U1$"),
    (lambda: kzrv.phi([[1.0, 2.0], [3.0]]), ValueError,
     "^z: expected a rectangular array of real numbers"),
    (lambda: kzrv.phi(np.array(None)), TypeError, "^z: expected a real number or .*, got None$"),
    (lambda: kzrv.tvn(np.zeros((4, 2)), np.zeros(3)), ValueError,
     "^limit: expected the 3 values \\(h1, h2, h3\\) along the last axis, got shape \\(4, 2\\)$"),
    (lambda: kzrv.tvn(np.zeros((4, 3)), np.zeros((3, 3))), ValueError,
     "^limit, correl: shapes \\(4,\\), \\(3,\\) do not broadcast together$"),
]


def frame_cases():
    if pd is None:
        return []
    good = pd.DataFrame([NAMED, NAMED])
    strings = good.copy()
    strings["msa"] = ["s", "t"]
    mixed = good.copy().astype(object)
    mixed.loc[1, "mwb"] = "x"
    return [
        (lambda: kzrv.solve(strings), TypeError,
         "^psets\\['msa'\\]: expected real numbers or missing values, got str 's'$"),
        (lambda: kzrv.check(strings), TypeError,
         "^psets\\['msa'\\]: expected real numbers or missing values, got str 's'$"),
        (lambda: kzrv.solve(mixed), TypeError,
         "^psets\\['mwb'\\]: expected real numbers or missing values, got str 'x'$"),
        (lambda: kzrv.solve(good.assign(x=True)), ValueError,
         "^psets: the columns x would be overwritten by the results; rename them$"),
        (lambda: kzrv.solve(good.assign(msa=good["msa"] + 1j)), TypeError,
         "^psets\\['msa'\\]: expected a column of real numbers, got dtype complex128$"),
        (lambda: kzrv.equilibria(good.assign(mwb=good["mwb"].astype(complex))), TypeError,
         "^psets\\['mwb'\\]: expected a column of real numbers, got dtype complex128$"),
        (lambda: kzrv.solve(good.assign(msa=good["msa"] > 0)), TypeError,
         "^psets\\['msa'\\]: expected a column of real numbers, got dtype bool$"),
        (lambda: kzrv.solve(good.drop(columns=["svvb"])), ValueError, "; missing: svvb$"),
        (lambda: kzrv.solve(good, layout=list(range(1, 15))), ValueError,
         "^layout: sets given by name"),
        (lambda: kzrv.solve(good, axis=0), ValueError,
         "^axis: given only for a two-dimensional array, not for a DataFrame$"),
        (lambda: kzrv.solve(pd.Series(VALID)), ValueError,
         "^psets: expected the quantities msa, .* by name; unknown: 0, 1,"),
        (lambda: kzrv.solve([pd.Series(NAMED), good]), TypeError,
         "^psets\\[1\\]: expected %s, got DataFrame$" % SETS),
    ]


class BadArguments(unittest.TestCase):
    def test_each_raises_with_the_argument_named(self):
        cases = CASES + NUMPY_CASES + frame_cases()
        for call, kind, pattern in cases:
            with self.subTest(pattern=pattern):
                with self.assertRaisesRegex(kind, pattern):
                    call()

    def test_counts_at_their_bounds_pass(self):
        self.assertEqual(kzrv.solve(VALID, threads=2 ** 31 - 1).code, 1)
        self.assertGreater(len(kzrv.equilibria(VALID, grid=np.int64(10) if np else 10)), 0)
        self.assertEqual(kzrv.check(VALID, layout=[np.int32(p) if np else p
                                                   for p in range(1, 15)]), 1)


class Defaults(unittest.TestCase):
    """The defaults a signature spells are libkzrv's (kzrv_default_options,
    kzrv_default_branch_options), or None, which leaves the library's, so
    that a call without them is the library's default call."""

    def test_signatures_spell_the_library_defaults(self):
        lib = _loading.reentrant()
        o = _signatures.Options()
        lib.kzrv_default_options(ctypes.byref(o))
        b = _signatures.BranchOptions()
        lib.kzrv_default_branch_options(ctypes.byref(b))
        solve = {"tol": o.tol, "method": kzrv.METHODS[o.method], "threads": o.threads,
                 "select": kzrv.SELECTIONS[o.select]}
        scan = {"tol": o.tol, "method": kzrv.METHODS[o.method], "threads": o.threads,
                "grid": o.grid}
        branch = {"tol": b.tol, "max_step": b.max_step, "max_points": b.max_points,
                  "grid": b.grid, "scans": b.scans}
        functions = [(kzrv.solve, solve), (kzrv.equilibria, scan), (kzrv.branches, branch),
                     (kzrv.Reentrant.solve_threaded, solve)]
        try:
            import kzrv.dask as kd
            functions += [(kd.solve, solve), (kd.equilibria, scan)]
        except ImportError:
            pass
        for f, defaults in functions:
            params = inspect.signature(f).parameters
            for name, value in defaults.items():
                if name in params and params[name].default is not None:
                    with self.subTest(function=f.__qualname__, argument=name):
                        self.assertEqual(params[name].default, value)


if __name__ == "__main__":
    unittest.main()
