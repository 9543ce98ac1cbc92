"""kzrv's per-set solve and validation, its namespace and its input forms,
against the mpmath equilibria and against lib_kZRV's own batch solver.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_api
"""
import array
import inspect
import math
import pydoc
import signal
import unittest
from unittest import mock

import kzrv
from kzrv import legacy
from kzrv._inputs import np
from support import (REVERSED, VALID, bits, equilibrium_table, library_fields,
                     options_problem, permute, read_inc)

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
    (VALID[:5] + [None] + VALID[6:], -9),
    ([None] * 14, -9),
    (dict(zip(kzrv.PARAMETERS, VALID[:3] + [None] + VALID[4:])), -9),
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
        lib = kzrv.Reentrant().raw
        self.assertEqual(kzrv.__version__, lib.kzrv_version_string().decode())

    def test_names_come_from_the_library(self):
        lib = kzrv.Reentrant().raw
        self.assertEqual(len(kzrv.PARAMETERS), 14)
        self.assertEqual(kzrv.PARAMETERS,
                         [lib.kzrv_quantity_name(q).decode() for q in range(14)])
        self.assertEqual(kzrv.PARAMETERS[0], "msa")
        self.assertEqual(kzrv.PARAMETERS[13], "svwb")
        self.assertIsNone(lib.kzrv_quantity_name(14))
        self.assertEqual(kzrv.STATUSES, ("invalid", "root", "end", "jump", "flat", "undefined",
                                         "unverified", "unestablished", "fold", "lost"))
        self.assertEqual(kzrv.SELECTIONS, ("lowest", "highest", "follow", "bracket"))
        self.assertEqual(kzrv.METHODS, ("legacy", "refined"))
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
            self.assertTrue(got.sign_change[j])

    def test_each_set_on_its_own_bit_for_bit_as_legacy(self):
        sets = table_sets()
        mixed = [sets[0], BAD_VB, sets[1], NONFINITE[0][0], sets[2]]
        got = kzrv.solve(mixed, 1e-10, method="legacy", select="bracket")
        self.assertEqual(values(got.code), [1, -6, 1, -9, 1])
        self.assertEqual(values(got.status)[1::2], ["invalid", "invalid"])
        self.assertEqual(values(got.meaning),
                         [kzrv.meaning(c) for c in (1, -6, 1, -9, 1)])
        for j in (1, 3):
            self.assertTrue(all(math.isnan(f[j]) for f in got[1:5]), j)
            self.assertFalse(got.sign_change[j] or got.nan_at_0[j])
        for j, pset in zip((0, 2, 4), sets):
            self.assertEqual([bits(f[j]) for f in got[1:6]],
                             [bits(v) for v in self.legacy_row(pset, 1e-10)], j)

    def test_statuses_and_flags(self):
        # {one root; an exact zero at 0 beside an interior root; three
        # roots; r(0) NaN}
        sets = [r[:14] for r in read_inc("equilibria_table.inc")]
        got = kzrv.solve(sets, 1e-10, method="legacy", select="bracket")
        self.assertEqual(values(got.status), ["root"] * 4)
        self.assertEqual(values(got.sign_change), [True, False, True, True])
        self.assertEqual(values(got.nan_at_0), [False, False, True, True])
        self.assertEqual((got.x[1], got.residual[1]), (0.0, 0.0))
        self.assertGreater(got.x[3], 0.0)
        for j, pset in enumerate(sets):
            self.assertEqual([bits(f[j]) for f in got[1:6]],
                             [bits(v) for v in self.legacy_row(pset, 1e-10)], j)

    def test_one_set_gives_scalars(self):
        got = kzrv.solve(VALID, 1e-10, method="legacy", select="bracket")
        self.assertIsInstance(got, kzrv.Solution)
        self.assertIsInstance(got.x, float)
        self.assertIsInstance(got.status, str)
        self.assertIsInstance(got.code, int)
        self.assertIsInstance(got.sign_change, bool)
        self.assertEqual(got.row, 1)
        self.assertEqual([bits(v) for v in got[1:6]],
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
        self.assertEqual(values(kzrv.check(moved, layout=positions).code), [1] * len(sets))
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
        self.assertEqual([len(f) for f in got], [0] * len(SOLVE))
        self.assertEqual(kzrv.check([]).size, 0)
        self.assertEqual([len(f) for f in kzrv.equilibria([], 1e-10)], [0] * len(EQUILIBRIA))

    def test_the_fields_are_the_librarys_table(self):
        self.assertEqual(list(kzrv.solve(VALID)._fields), SOLVE)
        self.assertEqual(list(kzrv.solve([VALID, BAD_VB])._fields), SOLVE)
        refined = kzrv.solve(VALID, method="refined", sensitivities=True)
        self.assertEqual(list(refined._fields), library_fields(0, True))
        self.assertEqual(list(kzrv.equilibria([VALID])._fields), EQUILIBRIA)
        self.assertEqual(list(kzrv.equilibria(VALID)[0]._fields), EQUILIBRIA)
        self.assertEqual(SOLVE[:2] + SOLVE[-2:], ["row", "x", "sign_change", "nan_at_0"])
        got = kzrv.solve([VALID, BAD_VB, VALID])
        self.assertEqual(values(got.row), [1, 2, 3])
        self.assertEqual(got.to_frame().columns.tolist() if pd is not None else SOLVE, SOLVE)

    def test_options_as_the_library_judges_them(self):
        # (argument, value, the options field it sets): accepted or refused
        # as kzrv_options_problem, with its words.
        cases = [("tol", -1.0, "tol"), ("tol", nan, "tol"), ("tol", inf, "tol"),
                 ("tol", 0.0, "tol"), ("tol", 1e-10, "tol"), ("tol", 1.0, "tol"),
                 ("threads", -1, "threads"), ("threads", 3, "threads"),
                 ("grid", 0, "grid"), ("grid", 1, "grid")]
        self.assertEqual(options_problem(tol=-1.0), "tol must be a finite number >= 0")
        self.assertIsNone(options_problem(tol=0.0))
        for arg, value, field in cases:
            with self.subTest(arg=arg, value=value):
                words = options_problem(**{field: value})
                call = kzrv.equilibria if arg == "grid" else kzrv.solve
                if words is None:
                    call([VALID], **{arg: value})
                else:
                    with self.assertRaises(ValueError) as caught:
                        call([VALID], **{arg: value})
                    self.assertEqual(str(caught.exception), words)
        words = options_problem(method=-1)
        self.assertEqual(words, "method must be legacy or refined")
        for call in (kzrv.solve, kzrv.equilibria):
            with self.assertRaisesRegex(ValueError, "^%s$" % words):
                call(VALID, method="fast")
            with self.assertRaisesRegex(ValueError,
                                        "^%s$" % options_problem(True, method=0)):
                call(VALID, method="legacy", sensitivities=True)
        words = options_problem(select=-1)
        self.assertEqual(words, "select must be lowest, highest, follow or bracket")
        with self.assertRaisesRegex(ValueError, "^%s$" % words):
            kzrv.solve(VALID, select="nearest")

    def test_each_scan_takes_the_fields_of_its_options(self):
        # Every field of kzrv_options but the solve's select is the ordinary
        # scan's, every field of kzrv_certified_options the certified scan's;
        # a field of one struct alone is refused by the other scan.
        from kzrv import _loading, _signatures
        lib = _loading.reentrant()
        ordinary = {f for f, _ in _signatures.Options._fields_} - {"size", "select"}
        certified = {f for f, _ in _signatures.CertifiedOptions._fields_} - {"size"}
        for name in sorted(ordinary | certified):
            with self.subTest(name=name):
                for scan, takes in ((0, ordinary), (1, certified)):
                    words = lib.kzrv_scan_option_problem(scan, name.encode())
                    self.assertEqual(words is None, name in takes, words)


SOLVE = library_fields(0)
EQUILIBRIA = library_fields(1)
CHECK = library_fields(2)


class Select(unittest.TestCase):
    """The selection rules reach libkzrv as its options and start arrays;
    their accuracy is the C++ tests' (against mpmath)."""
    # Three equilibria for mcb between the folds near -0.481 and 0.0209.
    THREE = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]

    def at(self, mcb):
        s = list(self.THREE)
        s[9] = mcb
        return s

    def test_lowest_highest_are_the_scans_first_and_last_roots(self):
        sets = [self.at(m) for m in (-0.3, -0.1, 0.0)]
        scan = kzrv.equilibria(sets, 1e-12)
        low = kzrv.solve(sets, 1e-12, select="lowest")
        high = kzrv.solve(sets, 1e-12, select="highest")
        for j in range(3):
            roots = [scan.x[k] for k in range(len(scan.row)) if scan.row[k] == j + 1]
            self.assertEqual(len(roots), 3)
            self.assertLess(abs(low.x[j] - roots[0]), 1e-13)
            self.assertLess(abs(high.x[j] - roots[-1]), 1e-13)

    def test_one_set_by_each_rule_is_its_row_of_a_batch(self):
        # One set of plain numbers is solved in compiled code, a list of
        # sets the general way: the same row, by every rule.
        one, other = self.at(-0.1), self.at(-0.3)
        for rule in ("lowest", "highest", "bracket"):
            got = kzrv.solve(one, 1e-12, select=rule)
            batch = kzrv.solve([one, other], 1e-12, select=rule)
            self.assertIsInstance(got.x, float)
            self.assertEqual([bits(got[f]) for f in ("x", "pr", "pa", "residual", "dr_dx")],
                             [bits(batch[f][0]) for f in ("x", "pr", "pa", "residual", "dr_dx")],
                             rule)
            self.assertEqual(got.status, batch.status[0], rule)
        low, high = kzrv.solve(one, 1e-12, select="lowest"), kzrv.solve(one, 1e-12, select="highest")
        self.assertLess(low.x, high.x)
        with self.assertRaisesRegex(ValueError, "start"):
            kzrv.solve(one, 1e-12, select="follow")

    def test_follow_from_the_previous_iterate_and_its_fold(self):
        start = [self.at(-0.01), self.at(0.01)]
        sets = [self.at(0.0), self.at(0.03)]
        middle = kzrv.equilibria(start, 1e-12)
        x0 = [middle.x[k] for k in range(len(middle.row)) if middle.root[k] == 2]
        got = kzrv.solve(sets, 1e-12, select="follow", start=(start, x0))
        self.assertEqual(list(got._fields), library_fields(8))
        self.assertEqual(values(got.status), ["root", "fold"])
        scan = kzrv.equilibria(sets[0], 1e-12)
        self.assertLess(abs(got.x[0] - scan[1].x), 1e-12)
        self.assertTrue(math.isnan(got.fold_t[0]) and math.isnan(got.x[1]))
        self.assertTrue(0.0 < got.fold_t[1] < 1.0)
        self.assertLess(abs(0.01 + 0.02 * got.fold_t[1] - 0.0209), 1e-3)

    def test_start_only_with_follow(self):
        for kwargs, words in [(dict(select="follow"),
                               "select follow needs start sets and their equilibria"),
                              (dict(start=([VALID], [0.6])), "start sets need select follow")]:
            with self.assertRaisesRegex(ValueError, "^%s$" % words):
                kzrv.solve([VALID], **kwargs)
        with self.assertRaisesRegex(ValueError, "^start: 1 start sets and 2 x"):
            kzrv.solve([VALID], select="follow", start=([VALID], [0.6, 0.6]))


class BatchEquilibria(unittest.TestCase):
    """kzrv.equilibria on a batch: one row a root, keyed by the set's row."""

    @classmethod
    def setUpClass(cls):
        cls.table = [(r[:14], int(r[14])) for r in read_inc("equilibria_table.inc")]
        cls.sets = [s for s, _ in cls.table] + [BAD_VB, NONFINITE[0][0]]

    def test_a_row_per_root_and_one_for_a_set_without(self):
        got = kzrv.equilibria(self.sets, 1e-12, 200)
        self.assertIsInstance(got, kzrv.Equilibria)
        counts = [c for _, c in self.table] + [0, 0]
        rows = [j + 1 for j, c in enumerate(counts) for _ in range(max(c, 1))]
        self.assertEqual(values(got.row), rows)
        self.assertEqual(values(got.roots), [counts[r - 1] for r in rows])
        self.assertEqual(values(got.root), [k + 1 for c in counts[:-2] for k in range(c)] + [0, 0])
        self.assertEqual(values(got.status)[-2:], ["invalid", "invalid"])
        self.assertEqual(values(got.code)[-2:], [-6, -9])
        self.assertTrue(all(math.isnan(got.x[j]) for j in (-1, -2)))
        # Each set's roots are those of the set on its own, bit for bit.
        for j, pset in enumerate(self.sets[:-2]):
            mine = [k for k, r in enumerate(values(got.row)) if r == j + 1]
            alone = kzrv.equilibria(pset, 1e-12, 200)
            self.assertEqual([bits(got.x[k]) for k in mine], [bits(r.x) for r in alone])
            self.assertEqual([got.status[k] for k in mine], [r.status for r in alone])

    def test_a_set_without_roots_keeps_its_prior_and_status(self):
        # s_A = 100: party A never acts, r is NaN on the whole interval.
        never = [100.0] + VALID[1:]
        got = kzrv.equilibria([VALID, never, BAD_VB])
        self.assertEqual(values(got.row), [1, 2, 3])
        self.assertEqual(values(got.roots), [1, 0, 0])
        self.assertEqual(values(got.root), [1, 0, 0])
        self.assertEqual(values(got.status), ["root", "undefined", "invalid"])
        self.assertEqual(values(got.code), [1, 1, -6])
        self.assertTrue(all(math.isnan(f[k]) for f in (got.x, got.pr, got.pa, got.residual)
                            for k in (1, 2)))
        self.assertEqual(bits(got.prior[1]), bits(kzrv.prior(never)))
        self.assertTrue(math.isnan(got.prior[2]))
        self.assertEqual(kzrv.solve(never).status, "undefined")
        self.assertEqual(kzrv.equilibria(never), [])

    def test_rows_a_call_at_a_time_are_the_rows_of_one_call(self):
        from kzrv import _equilibria
        want = repr(kzrv.equilibria(self.sets * 3, 1e-12, 200, threads=2))
        for rows in (1, 2, 4):
            with mock.patch.object(_equilibria, "ROWS", rows):
                self.assertEqual(repr(kzrv.equilibria(self.sets * 3, 1e-12, 200, threads=2)),
                                 want)

    def test_an_interrupt_is_seen_between_blocks(self):
        from kzrv import _equilibria, _solve
        for module, routine, size, call in ((_solve, "kzrv_solve", "BLOCK", kzrv.solve),
                                            (_equilibria, "kzrv_equilibria_rows", "ROWS",
                                             kzrv.equilibria)):
            raw = module._lib
            real = getattr(raw, routine)
            calls = []

            def interrupted(*args):
                calls.append(args[0] if module is _solve else args[4])
                result = real(*args)
                signal.raise_signal(signal.SIGINT)
                return result

            with mock.patch.object(module, size, 5), \
                    mock.patch.object(raw, routine, interrupted):
                with self.assertRaises(KeyboardInterrupt):
                    call(self.sets * 4)
            # One call: 5 sets solved, or the rows from set 0 on.
            self.assertEqual(calls, [5 if module is _solve else 0], routine)


@unittest.skipIf(np is None, "numpy not available")
class MaskedValues(unittest.TestCase):
    """A masked value is a missing value: NaN, so code -9 for its set and
    NaN from a kernel; so is None in an object array of sets, as in a
    DataFrame's object column."""

    def test_masked_sets_and_kernels(self):
        mask = [[False] * 14, [False] * 5 + [True] + [False] * 8]
        masked = np.ma.masked_array([VALID, VALID], mask=mask)
        objects = np.array([VALID, VALID], dtype=object)
        objects[1, 5] = None
        for sets in (masked, objects):
            got = kzrv.solve(sets)
            self.assertEqual(got.code.tolist(), [1, -9])
            self.assertEqual(values(kzrv.check(sets).code), [1, -9])
            self.assertEqual(kzrv.equilibria(sets).code.tolist(), [1, -9])
            self.assertEqual(bits(got.x[0]), bits(kzrv.solve(VALID).x))
        h = np.ma.masked_array([0.0, 0.5, 1.0], mask=[False, True, False])
        p = kzrv.bvnd(h, 0.0, 0.5)
        self.assertEqual([math.isnan(v) for v in p.tolist()], [False, True, False])
        self.assertEqual(bits(p[2]), bits(kzrv.bvnd(1.0, 0.0, 0.5)))


class Display(unittest.TestCase):
    """A result as a user looks at it: a summary, a DataFrame, a notebook's
    HTML table, and record access by name, position and slice."""

    def test_summary_frame_and_html(self):
        got = kzrv.solve([VALID, BAD_VB, VALID])
        self.assertEqual(got.size, 3)
        self.assertEqual(got["x"] is got.x, True)
        self.assertEqual(list(got._asdict()), SOLVE)
        text = got.summary()
        self.assertIn("Solution: 3 rows", text)
        self.assertIn("root 2", text)
        self.assertIn("invalid 1", text)
        html = got._repr_html_()
        self.assertIn("<table", html)
        self.assertIn("<th>sign_change</th>" if pd is None else "sign_change", html)
        self.assertIn("correlation of party B&#x27;s v and w" if pd is None else "invalid", html)
        with self.assertRaises(AttributeError):
            got.x = 1.0
        with self.assertRaisesRegex(AttributeError, "no field 'bracketed'"):
            got.bracketed
        one = kzrv.solve(VALID)
        self.assertIn("Solution: 1 row", one.summary())
        if pd is not None:
            frame = got.to_frame()
            self.assertEqual(list(frame.columns), SOLVE)
            self.assertEqual(frame["code"].tolist(), [1, -6, 1])
            self.assertEqual(one.to_frame().shape, (1, len(SOLVE)))
            roots = kzrv.equilibria([VALID, BAD_VB]).to_frame()
            self.assertEqual(list(roots.columns), EQUILIBRIA)

    def test_pickles(self):
        import pickle
        got = kzrv.solve([VALID, BAD_VB])
        self.assertEqual(repr(pickle.loads(pickle.dumps(got))), repr(got))


class Check(unittest.TestCase):
    def test_non_finite_values_are_code_minus_9(self):
        self.assertEqual(kzrv.check([nan] * 14), -9)
        for pset, code in NONFINITE:
            self.assertEqual(kzrv.check(pset), code)
        self.assertEqual(values(kzrv.check([VALID, BAD_VB] + [s for s, _ in NONFINITE]).code),
                         [1, -6] + [c for _, c in NONFINITE])

    def test_codes_as_lib_kzrv(self):
        lib = legacy.load()
        sets = table_sets() + [BAD_VB]
        self.assertEqual(values(kzrv.check(sets).code), lib.check(sets))


@unittest.skipIf(pd is None, "pandas not available")
class Frames(unittest.TestCase):
    def frame(self, sets, index=None):
        cols = list(reversed(kzrv.PARAMETERS))
        return pd.DataFrame([dict(zip(kzrv.PARAMETERS, s)) for s in sets], index=index)[cols]

    def test_columns_by_name_index_kept(self):
        sets = table_sets()[:3] + [BAD_VB]
        df = self.frame(sets, index=["a", "b", "c", "d"])
        result = kzrv.solve(df, 1e-10)
        # the one result class, whatever went in
        self.assertIs(type(result), kzrv.Solution)
        self.assertIs(type(kzrv.check(df)), type(kzrv.check(sets)))
        self.assertIs(type(kzrv.equilibria(df)), type(kzrv.equilibria(sets)))
        self.assertIn("Solution: 4 rows", result.summary())
        self.assertIn("<th>a</th>", result._repr_html_())
        got = result.to_frame()
        self.assertEqual(list(got.index), ["a", "b", "c", "d"])
        self.assertEqual(list(got.columns), SOLVE)
        want = kzrv.solve(sets, 1e-10)
        for name in SOLVE:
            self.assertEqual(repr(got[name].tolist()), repr(values(getattr(want, name))), name)
        checked = kzrv.check(df).to_frame()
        self.assertEqual(list(checked.columns), CHECK)
        self.assertEqual(checked["code"].tolist(), [1, 1, 1, -6])
        self.assertEqual(checked.loc["d", "meaning"], kzrv.meaning(-6))

    def test_missing_values_are_code_minus_9(self):
        df = self.frame(table_sets()[:3])
        df["msa"] = df["msa"].astype(object)
        df.loc[1, "msa"] = None
        df["svwb"] = df["svwb"].astype("Float64")
        df.loc[2, "svwb"] = pd.NA
        got = kzrv.solve(df, 1e-10).to_frame()
        self.assertEqual(got["code"].tolist(), [1, -9, -9])
        self.assertEqual(got["status"].tolist()[1:], ["invalid", "invalid"])
        self.assertEqual(got.loc[1, "meaning"], "a value is not a finite number")
        self.assertEqual(bits(got.loc[0, "x"]), bits(kzrv.solve(table_sets()[0], 1e-10).x))

    def test_an_empty_frame_gives_the_columns_and_their_types(self):
        empty = kzrv.solve(pd.DataFrame({p: pd.Series([], dtype=float)
                                         for p in kzrv.PARAMETERS})).to_frame()
        self.assertEqual(empty.shape, (0, len(SOLVE)))
        self.assertEqual([str(t) for t in empty.dtypes],
                         ["int64"] + ["float64"] * 10 + ["object", "int32", "object", "bool",
                                                        "bool"])
        full = kzrv.solve(self.frame(table_sets())).to_frame()
        self.assertEqual(list(empty.dtypes), list(full.dtypes))

    def test_other_columns_are_carried_in_their_place(self):
        sets = table_sets()[:3] + [BAD_VB]
        df = self.frame(sets, index=pd.Index([7, 3, 9, 1], name="key"))
        df.insert(0, "id", ["a", "b", "c", "d"])
        df.insert(5, "region", pd.Categorical(["n", "s", "n", "e"]))
        df["weight"] = [0.5, None, 1.5, 2.0]
        carried = ["id", "region", "weight"]
        for call, fields in ((kzrv.solve, SOLVE), (kzrv.check, CHECK),
                             (kzrv.equilibria, EQUILIBRIA)):
            got = call(df).to_frame()
            self.assertEqual(list(got.columns), carried + fields, call.__name__)
            self.assertEqual(got.index.name, "key")
            for c in carried:
                self.assertEqual(got[c].dtype, df[c].dtype, c)
            by_row = got.groupby("row").first()
            self.assertEqual(by_row["id"].tolist(), df["id"].tolist())
            self.assertEqual(got.drop_duplicates("row").index.tolist(), [7, 3, 9, 1])
        solved = kzrv.solve(df)
        self.assertEqual(solved.id.tolist(), ["a", "b", "c", "d"])
        self.assertEqual(solved["code"].tolist(), [1, 1, 1, -6])
        want = kzrv.solve(sets)
        self.assertEqual([bits(v) for v in solved["x"]], [bits(v) for v in want.x])
        roots = kzrv.equilibria(df).to_frame()
        self.assertEqual(roots.loc[1, "status"], "invalid")
        self.assertEqual(roots["id"].tolist(), [df["id"].tolist()[r - 1] for r in roots["row"]])
        # kzrv.PARAMETERS selects the quantities
        self.assertEqual(kzrv.solve(df[kzrv.PARAMETERS]).to_frame().columns.tolist(), SOLVE)
        with self.assertRaisesRegex(ValueError, "^psets: the columns status would be "
                                                "overwritten by the results; rename them$"):
            kzrv.solve(df.assign(status=1))

    def test_a_series_is_read_by_name(self):
        s = pd.Series(dict(zip(kzrv.PARAMETERS, VALID)))[list(reversed(kzrv.PARAMETERS))]
        self.assertEqual(repr(kzrv.solve(s, 1e-10)), repr(kzrv.solve(VALID, 1e-10)))
        self.assertEqual(kzrv.check(s), 1)
        self.assertEqual(kzrv.check(pd.Series(dict(zip(kzrv.PARAMETERS, BAD_VB)))), -6)
        self.assertEqual(kzrv.check(s.astype(object).replace(0.3, None)), -9)
        self.assertEqual(kzrv.check(s.astype("Float64").replace(0.3, pd.NA)), -9)


if __name__ == "__main__":
    unittest.main()
