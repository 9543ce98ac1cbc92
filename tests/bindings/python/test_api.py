"""kzrv's per-set solve and validation, its namespace and its input forms,
against the mpmath equilibria and against lib_kZRV's own batch solver.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_api
"""
import array
import inspect
import math
import pydoc
import unittest

import kzrv
from kzrv import legacy
from kzrv._inputs import np
from support import REVERSED, VALID, bits, equilibrium_table, permute, read_inc

pd = None
if np is not None:
    try:
        import pandas as pd
    except ImportError:
        pd = None

nan, inf = float("nan"), float("inf")
# Each set with its validation code; NaN-at-0 and unbracketed sets are in
# the equilibrium table.
BAD_VB = VALID[:13] + [2.0]            # corr(v_B, w_B) = 2: code -6
NONFINITE = [
    (VALID[:4] + [nan] + VALID[5:], -9),
    (VALID[:11] + [inf] + VALID[12:], -9),
    (VALID[:13] + [-inf], -9),
]


def values(field):
    return field.tolist() if np is not None and isinstance(field, np.ndarray) else list(field)


def table_sets():
    return [s for s, _ in equilibrium_table()]


class Namespace(unittest.TestCase):
    def test_dir_shows_our_names_with_docstrings(self):
        self.assertEqual(dir(kzrv), sorted(kzrv.__all__))
        for name in kzrv.__all__:
            obj = getattr(kzrv, name)
            if inspect.isfunction(obj) or inspect.isclass(obj) or inspect.ismodule(obj):
                self.assertTrue(obj.__doc__ and obj.__doc__.strip(), name)
        self.assertIn("solve", pydoc.render_doc(kzrv))

    def test_version_is_the_library_version(self):
        lib = legacy.Reentrant().raw
        self.assertEqual(kzrv.__version__, lib.kzrv_version_string().decode())

    def test_names_come_from_the_library(self):
        lib = legacy.Reentrant().raw
        self.assertEqual(len(kzrv.PARAMETERS), 14)
        self.assertEqual(kzrv.PARAMETERS,
                         tuple(lib.kzrv_quantity_name(q).decode() for q in range(14)))
        self.assertEqual(kzrv.PARAMETERS[0], "msa")
        self.assertEqual(kzrv.PARAMETERS[13], "svwb")
        self.assertIsNone(lib.kzrv_quantity_name(14))
        self.assertEqual(kzrv.STATUSES, ("invalid", "root", "end", "jump", "flat"))
        self.assertEqual(kzrv.meaning(1), "admissible")
        self.assertEqual(kzrv.meaning(-9), "a value is not a finite number")
        self.assertEqual(kzrv.meaning(2 ** 40), kzrv.meaning(12345))
        self.assertEqual(kzrv.meaning(12345), "unknown code")


class Solve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = legacy.load()

    def legacy_row(self, pset, tol):
        """lib_kZRV's batch of one set: x, pr, pa, prior and r(x*)."""
        sol = self.lib.solve(pset, tol)
        return list(sol) + [self.lib.eq_pfrc(sol.x, pset)[0]]

    def test_against_mpmath(self):
        got = kzrv.solve(table_sets(), 1e-12)
        for j, (pset, (x, pr, pa, prior)) in enumerate(equilibrium_table()):
            # The five-point bivariate method is good to ~1e-7.
            self.assertLess(abs(got.x[j] - x), 5e-7, j)
            self.assertLess(abs(got.pr[j] - pr), 5e-7, j)
            self.assertLess(abs(got.pa[j] - pa), 5e-7, j)
            self.assertLess(abs(got.prior[j] - prior), 1e-15, j)
            self.assertLess(abs(got.residual[j]), 1e-9, j)
            self.assertEqual(got.status[j], "root")
            self.assertEqual(got.code[j], 1)
            self.assertTrue(got.bracketed[j])

    def test_each_set_on_its_own_bit_for_bit_as_legacy(self):
        sets = table_sets()
        mixed = [sets[0], BAD_VB, sets[1], NONFINITE[0][0], sets[2]]
        got = kzrv.solve(mixed, 1e-10)
        self.assertEqual(values(got.code), [1, -6, 1, -9, 1])
        self.assertEqual(values(got.status)[1::2], ["invalid", "invalid"])
        self.assertEqual(values(got.meaning),
                         [kzrv.meaning(c) for c in (1, -6, 1, -9, 1)])
        for j in (1, 3):
            self.assertTrue(all(math.isnan(f[j]) for f in got[:5]), j)
            self.assertFalse(got.bracketed[j] or got.nan_at_zero[j])
        for j, pset in zip((0, 2, 4), sets):
            self.assertEqual([bits(f[j]) for f in got[:5]],
                             [bits(v) for v in self.legacy_row(pset, 1e-10)], j)

    def test_statuses_and_flags(self):
        # {one root; an exact zero at 0 beside an interior root; three
        # roots; r(0) NaN}
        sets = [r[:14] for r in read_inc("equilibria_table.inc")]
        got = kzrv.solve(sets, 1e-10)
        self.assertEqual(values(got.status), ["root"] * 4)
        self.assertEqual(values(got.bracketed), [True, False, True, True])
        self.assertEqual(values(got.nan_at_zero), [False, False, True, True])
        self.assertEqual((got.x[1], got.residual[1]), (0.0, 0.0))
        self.assertGreater(got.x[3], 0.0)
        for j, pset in enumerate(sets):
            self.assertEqual([bits(f[j]) for f in got[:5]],
                             [bits(v) for v in self.legacy_row(pset, 1e-10)], j)

    def test_one_set_gives_scalars(self):
        got = kzrv.solve(VALID, 1e-10)
        self.assertIsInstance(got, kzrv.Solution)
        self.assertIsInstance(got.x, float)
        self.assertIsInstance(got.status, str)
        self.assertIsInstance(got.code, int)
        self.assertIsInstance(got.bracketed, bool)
        self.assertEqual([bits(v) for v in got[:5]],
                         [bits(v) for v in self.legacy_row(VALID, 1e-10)])
        self.assertEqual(kzrv.check(VALID), 1)

    def test_the_same_sets_in_every_input_form(self):
        sets = table_sets()[:4]
        want = repr(kzrv.solve(sets, 1e-10))
        named = [dict(zip(reversed(kzrv.PARAMETERS), reversed(s))) for s in sets]
        forms = [named, [tuple(s) for s in sets], [array.array("d", s) for s in sets]]
        if np is not None:
            rows = np.array(sets)
            forms += [rows, np.asfortranarray(rows), list(rows)]
            self.assertEqual(repr(kzrv.solve(rows.T, 1e-10, axis=0)), want)
            self.assertEqual(repr(kzrv.solve(rows[:, ::-1][:, ::-1], 1e-10)), want)
        for form in forms:
            self.assertEqual(repr(kzrv.solve(form, 1e-10)), want)
        self.assertEqual(repr(kzrv.solve(dict(zip(kzrv.PARAMETERS, sets[0])), 1e-10)),
                         repr(kzrv.solve(sets[0], 1e-10)))

    @unittest.skipIf(np is None, "numpy not available")
    def test_a_square_batch_needs_its_axis(self):
        sets = (table_sets() * 5)[:14]
        rows = np.array(sets)
        want = repr(kzrv.solve(sets, 1e-10))
        self.assertEqual(repr(kzrv.solve(rows, 1e-10, axis=1)), want)
        self.assertEqual(repr(kzrv.solve(rows.T, 1e-10, axis=0)), want)
        with self.assertRaisesRegex(ValueError, "axis"):
            kzrv.solve(rows, 1e-10)

    def test_layout(self):
        sets = table_sets()
        moved = [permute(s, REVERSED) for s in sets]
        positions = [p + 1 for p in REVERSED]
        want = repr(kzrv.solve(sets, 1e-10))
        self.assertEqual(repr(kzrv.solve(moved, 1e-10, layout=positions)), want)
        self.assertEqual(repr(kzrv.solve(moved, 1e-10,
                                         layout=dict(zip(kzrv.PARAMETERS, positions)))), want)
        self.assertEqual(values(kzrv.check(moved, layout=positions)), [1] * len(sets))
        bad = list(range(1, 15))
        bad[3] = 15
        self.assertEqual(values(kzrv.solve(sets, layout=bad).code), [-8] * len(sets))

    def test_threads_do_not_change_the_bits(self):
        sets = table_sets() * 40
        want = repr(kzrv.solve(sets, 1e-10, threads=1))
        for threads in (0, 2, 7):
            self.assertEqual(repr(kzrv.solve(sets, 1e-10, threads=threads)), want, threads)

    def test_empty_batch(self):
        got = kzrv.solve([], 1e-10)
        self.assertEqual([len(f) for f in got], [0] * len(kzrv.Solution._fields))
        self.assertEqual(len(kzrv.check([])), 0)

    def test_sensitivities_need_the_refined_method(self):
        with self.assertRaisesRegex(ValueError, "sensitivities: need method='refined'"):
            kzrv.solve(VALID, sensitivities=True)


class Check(unittest.TestCase):
    def test_non_finite_values_are_code_minus_9(self):
        self.assertEqual(kzrv.check([nan] * 14), -9)
        for pset, code in NONFINITE:
            self.assertEqual(kzrv.check(pset), code)
        self.assertEqual(values(kzrv.check([VALID, BAD_VB] + [s for s, _ in NONFINITE])),
                         [1, -6, -9, -9, -9])

    def test_codes_as_lib_kzrv(self):
        lib = legacy.load()
        sets = table_sets() + [BAD_VB]
        self.assertEqual(values(kzrv.check(sets)), lib.check(sets))


@unittest.skipIf(pd is None, "pandas not available")
class Frames(unittest.TestCase):
    def frame(self, sets, index=None):
        cols = list(reversed(kzrv.PARAMETERS))
        return pd.DataFrame([dict(zip(kzrv.PARAMETERS, s)) for s in sets], index=index)[cols]

    def test_columns_by_name_index_kept(self):
        sets = table_sets()[:3] + [BAD_VB]
        df = self.frame(sets, index=["a", "b", "c", "d"])
        got = kzrv.solve(df, 1e-10)
        self.assertIsInstance(got, pd.DataFrame)
        self.assertEqual(list(got.index), ["a", "b", "c", "d"])
        self.assertEqual(list(got.columns), list(kzrv.Solution._fields))
        want = kzrv.solve(sets, 1e-10)
        for name in kzrv.Solution._fields:
            self.assertEqual(repr(got[name].tolist()), repr(values(getattr(want, name))), name)
        checked = kzrv.check(df)
        self.assertEqual(list(checked.columns), ["code", "meaning"])
        self.assertEqual(checked["code"].tolist(), [1, 1, 1, -6])
        self.assertEqual(checked.loc["d", "meaning"], kzrv.meaning(-6))

    def test_missing_values_are_code_minus_9(self):
        df = self.frame(table_sets()[:3])
        df["msa"] = df["msa"].astype(object)
        df.loc[1, "msa"] = None
        df["svwb"] = df["svwb"].astype("Float64")
        df.loc[2, "svwb"] = pd.NA
        got = kzrv.solve(df, 1e-10)
        self.assertEqual(got["code"].tolist(), [1, -9, -9])
        self.assertEqual(got["status"].tolist()[1:], ["invalid", "invalid"])
        self.assertEqual(got.loc[1, "meaning"], "a value is not a finite number")
        self.assertEqual(bits(got.loc[0, "x"]), bits(kzrv.solve(table_sets()[0], 1e-10).x))

    def test_an_empty_frame_gives_the_columns_and_their_types(self):
        empty = kzrv.solve(pd.DataFrame({p: pd.Series([], dtype=float)
                                         for p in kzrv.PARAMETERS}))
        self.assertEqual(empty.shape, (0, len(kzrv.Solution._fields)))
        self.assertEqual([str(t) for t in empty.dtypes],
                         ["float64"] * 5 + ["object", "int32", "object", "bool", "bool"])
        full = kzrv.solve(self.frame(table_sets()))
        self.assertEqual(list(empty.dtypes), list(full.dtypes))

    def test_a_series_is_read_by_name(self):
        s = pd.Series(dict(zip(kzrv.PARAMETERS, VALID)))[list(reversed(kzrv.PARAMETERS))]
        self.assertEqual(repr(kzrv.solve(s, 1e-10)), repr(kzrv.solve(VALID, 1e-10)))
        self.assertEqual(kzrv.check(s), 1)
        self.assertEqual(kzrv.check(pd.Series(dict(zip(kzrv.PARAMETERS, BAD_VB)))), -6)
        self.assertEqual(kzrv.check(s.astype(object).replace(0.3, None)), -9)
        self.assertEqual(kzrv.check(s.astype("Float64").replace(0.3, pd.NA)), -9)


if __name__ == "__main__":
    unittest.main()
