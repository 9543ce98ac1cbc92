"""kzrv.branches against a direct ctypes call of libkzrv's kzrv_branches (the
binding is a translation, bit for bit), its folds, statuses and refusals,
and kzrv.plot_branches.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_branches
"""
import ctypes
import unittest
from unittest import mock

import kzrv
from kzrv import _branches
from kzrv import _signatures as s
from kzrv._inputs import np
from support import REVERSED, bits, permute

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    plt = None

# The README's set with three equilibria at mcb = 0; over mcb in [-0.5, 1]
# its curve of equilibria is an S with two folds.
THREE = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
MCB = kzrv.PARAMETERS.index("mcb")


def values(column):
    return column.tolist() if np is not None and isinstance(column, np.ndarray) else list(column)


def direct(pset, q, start, stop, room=20000):
    """kzrv_branches through ctypes alone: the counts, the status and each
    output array as a list, by columns."""
    raw = kzrv.Reentrant().raw
    arrays = [(ctypes.c_double * (5 * room))(), (ctypes.c_int32 * (2 * room))(),
              (ctypes.c_double * (2 * room))(), (ctypes.c_int32 * (2 * room))(),
              (ctypes.c_double * (2 * room))(), (ctypes.c_int32 * (5 * room))()]
    counts = (ctypes.c_int64 * 3)()
    code = raw.kzrv_branches((ctypes.c_double * 14)(*pset), None, q, start, stop, None,
                             room, arrays[0], arrays[1], room, arrays[2], arrays[3],
                             room, arrays[4], arrays[5], counts)
    n = list(counts)
    assert max(n) <= room
    used = [5 * n[0], 2 * n[0], 2 * n[1], 2 * n[1], 2 * n[2], 5 * n[2]]
    return code, n, [list(a)[:k] for a, k in zip(arrays, used)]


def by_columns(table, names):
    """The named columns of a table interleaved, record by record."""
    columns = [values(table[name]) for name in names]
    return [c[i] for i in range(table.size) for c in columns]


class Translation(unittest.TestCase):
    def check_same(self, got, pset, q, start, stop):
        name = kzrv.PARAMETERS[q]
        code, counts, (pv, pi, fv, fi, bv, bi) = direct(pset, q, start, stop)
        self.assertEqual(got.start_found, code == 0)
        self.assertEqual([got.points.size, got.folds.size, got.branches.size], counts)
        self.assertEqual([bits(v) for v in by_columns(got.points,
                                                      [name, "x", "pr", "pa", "dr_dx"])],
                         [bits(v) for v in pv])
        self.assertEqual(by_columns(got.points, ["branch", "stable"]),
                         [i if k % 2 == 0 else i != 0 for k, i in enumerate(pi)])
        self.assertEqual([bits(v) for v in by_columns(got.folds, [name, "x"])],
                         [bits(v) for v in fv])
        self.assertEqual(by_columns(got.folds, ["branch", "next_branch"]), fi)
        self.assertEqual([bits(v) for v in by_columns(got.branches,
                                                      [name + "_first", name + "_end"])],
                         [bits(v) for v in bv])
        raw = kzrv.Reentrant().raw
        want = [raw.kzrv_branch_status_name(c).decode() if k % 5 == 0 else
                raw.kzrv_branch_origin_name(c).decode() if k % 5 == 1 else c
                for k, c in enumerate(bi)]
        self.assertEqual(by_columns(got.branches, ["status", "found", "first_point", "points",
                                                   "previous"]), want)
        self.assertEqual(values(got.branches.branch), list(range(counts[2])))

    def test_points_folds_and_branches_bit_for_bit(self):
        for pset, q, start, stop in [(THREE, MCB, -0.5, 1.0), (THREE, MCB, 0.3, -0.3),
                                     (THREE, kzrv.PARAMETERS.index("svaa"), 0.0, 0.95)]:
            with self.subTest(q=q, start=start, stop=stop):
                self.check_same(kzrv.branches(pset, kzrv.PARAMETERS[q], start, stop),
                                pset, q, start, stop)

    def test_the_second_call_when_a_count_overflows_its_room(self):
        with mock.patch.multiple(_branches, POINTS=7, FOLDS=0, BRANCHES=1):
            got = kzrv.branches(THREE, "mcb", -0.5, 1.0)
        self.check_same(got, THREE, MCB, -0.5, 1.0)

    def test_a_set_by_name_and_in_another_layout(self):
        want = kzrv.branches(THREE, "mcb", -0.5, 1.0)
        named = kzrv.branches(dict(zip(kzrv.PARAMETERS, THREE)), "mcb", -0.5, 1.0)
        laid = kzrv.branches(permute(THREE, REVERSED), "mcb", -0.5, 1.0,
                             layout=[p + 1 for p in REVERSED])
        for got in (named, laid):
            self.assertEqual([bits(v) for v in values(got.points.x)],
                             [bits(v) for v in values(want.points.x)])


class Folds(unittest.TestCase):
    def test_a_fold_pair_and_the_branches_that_meet_there(self):
        got = kzrv.branches(THREE, "mcb", -0.5, 1.0)
        b, f, p = got.branches, got.folds, got.points
        self.assertEqual(f.size, 2)
        self.assertEqual(values(b.status), ["fold", "fold", "complete"])
        for k in range(f.size):
            ends, goes_on = f.branch[k], f.next_branch[k]
            self.assertEqual(b.status[ends], "fold")
            self.assertEqual(b.previous[goes_on], ends)
            # The fold is the last point of the one branch and the first of the next.
            last = b.first_point[ends] + b.points[ends] - 1
            first = b.first_point[goes_on]
            for i in (last, first):
                self.assertEqual((p.mcb[i], p.x[i]), (f.mcb[k], f.x[k]))
            self.assertEqual(b.mcb_end[ends], f.mcb[k])
        # Between the folds the middle equilibrium is unstable, the outer ones stable.
        for branch, stable in [(0, True), (1, False), (2, True)]:
            inner = [p.stable[i] for i in range(b.first_point[branch] + 1,
                                                b.first_point[branch] + b.points[branch] - 1)]
            self.assertEqual(set(inner), {stable})
        self.assertIn("fold at mcb = 0.0208539", got.summary())
        self.assertIn("<pre>", got._repr_html_())


class Statuses(unittest.TestCase):
    def test_a_range_leaving_the_valid_region(self):
        got = kzrv.branches(THREE, "svaa", 0.0, 0.95)
        self.assertEqual(got.branches.status[0], "left_valid_region")
        end = got.branches.svaa_end[0]
        self.assertLess(end, 0.95)
        self.assertEqual(kzrv.check(THREE[:5] + [end] + THREE[6:]), 1)
        self.assertLess(kzrv.check(THREE[:5] + [end + 1e-9] + THREE[6:]), 0)

    def test_no_equilibrium_at_the_start(self):
        # mcb = 40: B's response underflows and A, its v without variance
        # below its threshold, never acts at weight 0: r is NaN; the end
        # scan at mcb = 0 finds an equilibrium and follows it back.
        silent = THREE[:4] + [0.0, 0.0, 0.0] + THREE[7:9] + [40.0] + THREE[10:]
        got = kzrv.branches(silent, "mcb", 40.0, 0.0)
        self.assertFalse(got.start_found)
        self.assertEqual(set(values(got.branches.found)), {"end_scan"})
        self.assertIn("no equilibrium at mcb = 40", got.summary())
        # Where only B's response underflows, r is its limit at weight 0:
        # the equilibrium is found at the start and followed all the way.
        self.assertTrue(kzrv.branches(THREE, "mcb", 40.0, 0.0).start_found)
        never = silent[:9] + [100.0] + silent[10:]
        empty = kzrv.branches(never, "mwb", 1.0, 2.0)
        self.assertFalse(empty.start_found)
        self.assertEqual([empty.points.size, empty.folds.size, empty.branches.size], [0, 0, 0])

    def test_an_invalid_set_at_the_start_raises(self):
        for pset, q, start in [(THREE[:11] + [float("nan")] + THREE[12:], "mcb", -0.3),
                               (THREE, "svaa", 0.95)]:
            at_start = list(pset)
            at_start[kzrv.PARAMETERS.index(q)] = start
            code = kzrv.check(at_start)
            self.assertLess(code, 0)
            with self.assertRaises(kzrv.InvalidSet) as caught:
                kzrv.branches(pset, q, start, 0.3)
            self.assertEqual(caught.exception.code, code)
            self.assertIn(kzrv.meaning(code), str(caught.exception))


class Arguments(unittest.TestCase):
    def test_refusals_name_the_argument(self):
        # The options and the range in the library's words.
        RANGE_WORDS = "^start and stop must differ and be finite, and so must stop - start$"
        cases = [({"quantity": "mcc"}, ValueError, "^quantity: 'mcc' is not a quantity; "
                  "expected one of msa, mva, .*, svwb$"),
                 ({"quantity": 9}, TypeError, "^quantity: "),
                 ({"start": 0.5, "stop": 0.5}, ValueError, RANGE_WORDS),
                 ({"stop": float("inf")}, ValueError, RANGE_WORDS),
                 ({"start": -1e308, "stop": 1e308}, ValueError, RANGE_WORDS),
                 ({"tol": 0.0}, ValueError, r"^tol must be in \[1e-14, 1e-3\]$"),
                 ({"tol": float("nan")}, ValueError, r"^tol must be in \[1e-14, 1e-3\]$"),
                 ({"max_step": 2.0}, ValueError, r"^max_step must be in \(0, 1\]$"),
                 ({"max_points": 0}, ValueError, "^max_points must be >= 1$"),
                 ({"grid": 0}, ValueError, "^grid must be >= 1$"),
                 ({"scans": 65}, ValueError, r"^scans must be in 0\.\.64$"),
                 ({"scans": -1}, ValueError, r"^scans must be in 0\.\.64$"),
                 ({"grid": 1.5}, TypeError, "^grid: "),
                 ({"tol": "1e-12"}, TypeError, "^tol: ")]
        for change, error, message in cases:
            args = {"quantity": "mcb", "start": -0.3, "stop": 0.3}
            args.update(change)
            with self.subTest(change=change):
                with self.assertRaisesRegex(error, message):
                    kzrv.branches(THREE, args.pop("quantity"), args.pop("start"),
                                  args.pop("stop"), **args)

    def test_the_ends_of_the_librarys_ranges_and_the_budget(self):
        kzrv.branches(THREE, "mcb", -0.3, 0.3, tol=1e-3, max_step=1.0, max_points=1, grid=1,
                      scans=64)
        kzrv.branches(THREE, "mcb", -0.3, 0.3, tol=1e-14, scans=0)
        # The budget counts the steps of all branches: 50 steps, 51 points.
        got = kzrv.branches(THREE, "mcb", -0.3, 0.3, max_points=50)
        self.assertEqual(values(got.branches.status), ["budget"])
        self.assertEqual(got.points.size, 51)


@unittest.skipIf(plt is None, "matplotlib needed")
class Plot(unittest.TestCase):
    def test_stable_solid_unstable_dashed_folds_marked(self):
        got = kzrv.branches(THREE, "mcb", -0.5, 1.0)
        fig, ax = plt.subplots()
        self.assertIs(kzrv.plot_branches(got, ax=ax), ax)
        self.assertEqual(ax.get_xlabel(), "mcb")
        self.assertEqual([line.get_linestyle() for line in ax.lines], ["-", "--", "-", "None"])
        drawn = [v for line in ax.lines[:3] for v in line.get_ydata()]
        # Each branch's points once, the shared point of two runs twice.
        self.assertEqual(sorted(set(drawn)), sorted(set(values(got.points.x))))
        self.assertEqual(list(ax.lines[3].get_xdata()), values(got.folds.mcb))
        # One colour a branch, across its changes of stability.
        from matplotlib.colors import to_hex
        runs = [(line.get_ydata()[len(line.get_ydata()) // 2], to_hex(line.get_color()))
                for line in ax.lines[:3]]
        by_branch = {}
        for y, colour in runs:
            k = values(got.points.branch)[values(got.points.x).index(y)]
            by_branch.setdefault(k, set()).add(colour)
        self.assertTrue(all(len(c) == 1 for c in by_branch.values()), by_branch)
        self.assertEqual(len(set.union(*by_branch.values())), len(by_branch))
        plt.close(fig)
        with self.assertRaisesRegex(TypeError, "^result: "):
            kzrv.plot_branches(kzrv.solve(THREE))


if __name__ == "__main__":
    unittest.main()
