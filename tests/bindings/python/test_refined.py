"""kzrv.solve and kzrv.equilibria by the refined method, with their
sensitivities, against the mpmath equilibria and the central differences
of re-solved mpmath equilibria.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_refined
"""
import math
import unittest

import kzrv
from kzrv._inputs import np
from support import REVERSED, VALID, bits, derivatives, library_fields, permute, refined_table

pd = None
if np is not None:
    try:
        import pandas as pd
    except ImportError:
        pd = None

nan = float("nan")


def values(field):
    return field.tolist() if np is not None and hasattr(field, "tolist") else list(field)


def bounds(pa):
    """x* and pr to 1e-13 where pa >= 1e-3, the bivariate method's absolute
    1e-16 over pa below; the derivatives to 1e-9 relative, with the tails'
    absolute error over pa below 1e-3."""
    small = pa < 1e-3
    return 1e-13 + (1e-15 / pa if small else 0.0), 1e-9 + (1e-20 / pa if small else 0.0)


class Refined(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.table = refined_table()
        cls.sets = []
        for row in cls.table:
            if row[0] not in cls.sets:
                cls.sets.append(row[0])

    def rows_of(self, pset):
        return [r for r in self.table if r[0] == pset]

    def check_root(self, x, pr, pa, derivatives, pset):
        row = min(self.rows_of(pset), key=lambda r: abs(r[2] - x))
        bound_x, bound_d = bounds(row[4])
        self.assertLessEqual(abs(x - row[2]), bound_x, row[1])
        self.assertLessEqual(abs(pr - row[3]), bound_x, row[1])
        self.assertLessEqual(abs(pa - row[4]), 1e-14 + 1e-13 * row[4], row[1])
        for got, want in zip(derivatives, row[5]):
            for g, w in zip(values(got), want):
                self.assertLessEqual(abs(g - w) / max(1.0, abs(w)), bound_d, row[1])

    def test_solve_against_mpmath(self):
        got = kzrv.solve(self.sets, 1e-14, method="refined", sensitivities=True)
        self.assertIsInstance(got, kzrv.Solution)
        self.assertEqual(list(got._fields), library_fields(0, True))
        for j, pset in enumerate(self.sets):
            self.assertEqual(got.status[j], "root")
            self.check_root(got.x[j], got.pr[j], got.pa[j],
                            [derivatives(got, d, j) for d in ("dx", "dpr", "dpa")], pset)
        plain = kzrv.solve(self.sets, 1e-14, method="refined")
        self.assertIsInstance(plain, kzrv.Solution)
        n = len(plain._fields)
        self.assertEqual(repr(plain), repr(kzrv.Solution(got._fields[:n], got[:n])))

    def test_every_equilibrium_with_its_sensitivities(self):
        for pset in self.sets:
            roots = kzrv.equilibria(pset, 1e-14, 200, method="refined", sensitivities=True)
            self.assertEqual(len(roots), len(self.rows_of(pset)))
            for root in roots:
                self.assertIsInstance(root, kzrv.Root)
                self.assertLess(abs(root.residual), 1e-14)
                self.check_root(root.x, root.pr, root.pa,
                                [derivatives(root, d) for d in ("dx", "dpr", "dpa")], pset)
            plain = kzrv.equilibria(pset, 1e-14, 200, method="refined")
            n = len(plain[0]._fields)
            self.assertEqual([tuple(r[:n]) for r in roots], [tuple(r) for r in plain])
        # the batch: the same roots, row by row
        batch = kzrv.equilibria(self.sets, 1e-14, 200, method="refined", sensitivities=True)
        self.assertEqual(list(batch._fields), library_fields(1, True))
        alone = [r for pset in self.sets
                 for r in kzrv.equilibria(pset, 1e-14, 200, method="refined",
                                          sensitivities=True)]
        self.assertEqual([[bits(v) for v in r[3:12]] + [bits(v) for v in r[17:]] for r in alone],
                         [[bits(f[k]) for f in batch[3:12]] + [bits(f[k]) for f in batch[17:]]
                          for k in range(len(alone))])

    def test_one_set_invalid_sets_and_layouts(self):
        pset = self.sets[0]
        one = kzrv.solve(pset, 1e-14, method="refined", sensitivities=True)
        self.assertIsInstance(one.x, float)
        self.assertEqual(len(derivatives(one, "dx")), 14)
        batch = kzrv.solve([pset, VALID[:13] + [2.0]], 1e-14, method="refined",
                           sensitivities=True)
        self.assertEqual(values(batch.code), [1, -6])
        self.assertTrue(all(math.isnan(v) for d in ("dx", "dpr", "dpa")
                            for v in derivatives(batch, d, 1)))
        self.assertEqual([bits(v) for v in derivatives(batch, "dx", 0)],
                         [bits(v) for v in derivatives(one, "dx")])
        # Derivatives by quantity, whatever the layout.
        moved = kzrv.solve(permute(pset, REVERSED), 1e-14, method="refined", sensitivities=True,
                           layout=[p + 1 for p in REVERSED])
        self.assertEqual(repr(moved), repr(one))

    @unittest.skipIf(pd is None, "pandas not available")
    def test_a_frame_gets_a_column_per_derivative(self):
        df = pd.DataFrame([dict(zip(kzrv.PARAMETERS, s)) for s in self.sets],
                          index=range(10, 10 + len(self.sets)))
        got = kzrv.solve(df, 1e-14, method="refined", sensitivities=True).to_frame()
        names = ["%s_d%s" % (d, p) for d in ("dx", "dpr", "dpa") for p in kzrv.PARAMETERS]
        self.assertEqual(list(got.columns), library_fields(0) + names)
        self.assertEqual(list(got.columns), library_fields(0, True))
        self.assertEqual(list(got.index), list(df.index))
        want = kzrv.solve(self.sets, 1e-14, method="refined", sensitivities=True)
        for i, d in enumerate(("dx", "dpr", "dpa")):
            for k, p in enumerate(kzrv.PARAMETERS):
                self.assertEqual([bits(v) for v in got["%s_d%s" % (d, p)]],
                                 [bits(v) for v in derivatives(want, d)[k]])


if __name__ == "__main__":
    unittest.main()
