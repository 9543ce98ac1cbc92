"""kzrv.equilibrium_map against a direct ctypes call of libkzrv's kzrv_map
(the binding is a translation, bit for bit, also after a call with too
little room), count() against the refined scan away from the curves, the
valid region's edge, a plane without a fold, the refusals, and
kzrv.plot_map.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_maps
"""
import ctypes
import math
import unittest
from unittest import mock

import kzrv
from kzrv import _maps
from kzrv._inputs import np
from support import bits

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    plt = None

# The README's set: in (mcb, mvb) a wedge of three equilibria ending at a
# cusp; in (maa, mcb) a closed fold curve with two cusps.
THREE = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
PLANES = [(("mcb", -1.0, 3.0), ("mvb", -2.0, 3.0)), (("maa", -3.0, 3.0), ("mcb", -3.0, 3.0)),
          (("svva", -1.0, 3.0), ("mcb", -3.0, 3.0))]


def values(column):
    return column.tolist() if np is not None and isinstance(column, np.ndarray) else list(column)


def direct(pset, x, y, cells, room=20000):
    """kzrv_map through ctypes alone: the code, counts, base and each
    table's values and info as lists, by columns."""
    raw = kzrv.Reentrant().raw
    d, i = ctypes.c_double, ctypes.c_int32
    widths = [(6, 1), (3, 1), (2, 5), (2, 1)]
    rooms = [room, 64, 64, cells * cells]
    arrays = [((d * (w * r))(), (i * (v * r))()) for (w, v), r in zip(widths, rooms)]
    opt = kzrv._signatures.MapOptions()
    raw.kzrv_default_map_options(ctypes.byref(opt))
    opt.cells = cells
    counts, base = (ctypes.c_int64 * 4)(), (d * 3)()
    flat = []
    for r, (a, b) in zip(rooms, arrays):
        flat += [r, a, b]
    q = kzrv.PARAMETERS.index
    code = raw.kzrv_map((d * 14)(*pset), None, q(x[0]), x[1], x[2], q(y[0]), y[1], y[2],
                        ctypes.byref(opt), *flat, counts, base)
    n = list(counts)
    assert all(k <= r for k, r in zip(n, rooms))
    return code, n, list(base), [(list(a)[:w * k], list(b)[:v * k])
                                 for (a, b), (w, v), k in zip(arrays, widths, n)]


class Translation(unittest.TestCase):
    def check_same(self, got, x, y, cells):
        code, counts, base, tables = direct(THREE, x, y, cells)
        self.assertEqual(code, 0)
        self.assertEqual([t.size for t in (got.points, got.cusps, got.curves, got.regions)], counts)
        self.assertEqual([bits(v) for v in got.base], [bits(v) for v in base])
        raw = kzrv.Reentrant().raw
        layout = [(got.points, ["theta1", "theta2", "x", "dr_dtheta1", "dr_dtheta2", "d2r_dx2"],
                   ["curve"]),
                  (got.cusps, ["theta1", "theta2", "x"], ["curve"]),
                  (got.curves, ["seed_theta1", "seed_theta2"],
                   ["first_end", "last_end", "found", "first_point", "points"]),
                  (got.regions, ["theta1", "theta2"], ["count"])]
        words = {"first_end": raw.kzrv_curve_end_name, "last_end": raw.kzrv_curve_end_name,
                 "found": raw.kzrv_curve_origin_name}
        for (table, reals, ints), (v, info) in zip(layout, tables):
            got_v = [bits(c[k]) for k in range(table.size) for c in
                     [values(table[name]) for name in reals]]
            self.assertEqual(got_v, [bits(a) for a in v])
            want = [words[name](info[len(ints) * k + j]).decode() if name in words
                    else info[len(ints) * k + j]
                    for k in range(table.size) for j, name in enumerate(ints)]
            self.assertEqual([values(table[name])[k] for k in range(table.size) for name in ints],
                             want)
        self.assertEqual(values(got.curves.curve), list(range(counts[2])))

    def test_every_table_bit_for_bit(self):
        for x, y in PLANES:
            with self.subTest(x=x, y=y):
                self.check_same(kzrv.equilibrium_map(THREE, x, y, cells=24), x, y, 24)

    def test_the_second_call_when_a_count_overflows_its_room(self):
        x, y = PLANES[1]
        with mock.patch.multiple(_maps, POINTS=5, CUSPS=0, CURVES=0):
            got = kzrv.equilibrium_map(THREE, x, y, cells=24)
        self.check_same(got, x, y, 24)


class Regions(unittest.TestCase):
    def test_count_is_the_scans_number_of_roots_away_from_the_curves(self):
        m = kzrv.equilibrium_map(THREE, *PLANES[1], cells=60)
        grid = [[m.regions.count[j * 60 + i] for i in range(60)] for j in range(60)]
        calm = [(i, j) for j in range(1, 59) for i in range(1, 59)
                if len({grid[j + b][i + a] for a in (-1, 0, 1) for b in (-1, 0, 1)}) == 1]
        threes = [c for c in calm if grid[c[1]][c[0]] == 3][:5]
        picked = threes + calm[::max(1, len(calm) // 5)]
        self.assertTrue(threes)
        for i, j in picked:
            t1, t2 = m.regions.theta1[j * 60 + i], m.regions.theta2[j * 60 + i]
            pset = list(THREE)
            pset[2], pset[9] = float(t1), float(t2)
            roots = kzrv.equilibria(pset, method="refined")
            self.assertEqual(m.count(t1 + 0.01, t2 - 0.01), float(len(roots)), (t1, t2))
        self.assertTrue(math.isnan(m.count(-3.5, 0.0)))
        self.assertIn("cusp on curve 0 at maa = ", m.summary())
        self.assertEqual(values(m.curves.first_end), ["closed"])

    def test_the_valid_regions_edge_and_a_plane_without_a_fold(self):
        m = kzrv.equilibrium_map(THREE, *PLANES[2], cells=20)
        self.assertIn("left_valid_region", values(m.curves.first_end) + values(m.curves.last_end))
        self.assertIn(-1, values(m.regions.count))
        self.assertTrue(math.isnan(m.count(-0.9, 0.0)))
        flat = kzrv.equilibrium_map(THREE, ("msa", -0.01, 0.01), ("mva", -0.01, 0.01), cells=5)
        self.assertEqual(flat.curves.size, 0)
        self.assertEqual(set(values(flat.regions.count)), {1})
        self.assertIn("no fold in the rectangle: one region, 1 equilibrium", flat.summary())

    def test_refusals_in_the_librarys_words(self):
        x, y = PLANES[0]
        cases = [((x, ("mcb", -2.0, 3.0)), {}, ValueError, "^the two quantities must differ$"),
                 ((("mcb", 1.0, 1.0), y), {}, ValueError, "^start and stop must differ"),
                 ((x, y), {"cells": 0}, ValueError, r"^cells must be in 1\.\.4000$"),
                 ((x, y), {"max_step": 1.0}, ValueError, r"^max_step must be in \(0, 0\.25\]$"),
                 ((x, y), {"lines": 65}, ValueError, r"^lines must be in 0\.\.64$"),
                 ((("mcb", -1.0), y), {}, TypeError, r"^x: expected \(quantity, start, stop\)"),
                 ((("mcc", -1.0, 3.0), y), {}, ValueError, "^quantity: 'mcc' is not a quantity"),
                 ((x, y), {"cells": 2.5}, TypeError, "^cells: ")]
        for axes, options, error, message in cases:
            with self.subTest(axes=axes, options=options):
                with self.assertRaisesRegex(error, message):
                    kzrv.equilibrium_map(THREE, *axes, **options)
        with self.assertRaises(kzrv.InvalidSet):
            kzrv.equilibrium_map(THREE[:4] + [float("nan")] + THREE[5:], x, y)


@unittest.skipIf(plt is None or np is None, "needs matplotlib and numpy")
class Plot(unittest.TestCase):
    def test_regions_curves_cusps_and_the_set_drawn(self):
        m = kzrv.equilibrium_map(THREE, *PLANES[1], cells=40)
        fig, ax = plt.subplots()
        try:
            self.assertIs(kzrv.plot_map(m, ax), ax)
            self.assertEqual(len(ax.collections), 1)  # the regions' mesh
            labels = [line.get_label() for line in ax.lines]
            self.assertEqual(labels, ["fold curve 0", "cusp", "the set"])
            self.assertEqual(len(ax.lines[1].get_xdata()), 2)
            legend = [t.get_text() for t in ax.get_legend().get_texts()]
            self.assertEqual(legend[:2], ["1 equilibrium", "3 equilibria"])
            self.assertEqual((ax.get_xlabel(), ax.get_ylabel()), ("maa", "mcb"))
        finally:
            plt.close(fig)
        with self.assertRaises(TypeError):
            kzrv.plot_map(kzrv.branches(THREE, "mcb", -0.3, 0.3))
