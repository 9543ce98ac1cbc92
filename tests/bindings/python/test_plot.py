"""kzrv.plot_residual drawn to a PNG file: the curve over the beliefs and
the equilibria marked where kzrv.equilibria finds them.

Run with the package installed (tests/bindings/python/make_venv.py):
    MPLBACKEND=Agg PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_plot
The file goes to $KZRV_PLOT_DIR (CTest: the build's tests/bindings/python/plots*)
or a temporary directory.
"""
import os
import tempfile
import unittest

import kzrv
from kzrv._inputs import np
from support import bits, read_inc

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    plt = None


@unittest.skipIf(np is None or plt is None, "numpy and matplotlib needed")
class PlotResidual(unittest.TestCase):
    def test_three_equilibria_to_png(self):
        # The set with three equilibria of the mpmath table.
        pset = [r[:14] for r in read_inc("equilibria_table.inc") if r[14] == 3][0]
        roots = kzrv.equilibria(pset, 1e-12)
        self.assertEqual(len(roots), 3)
        fig, ax = plt.subplots()
        self.assertIs(kzrv.plot_residual(pset, ax=ax, points=301, tol=1e-12), ax)
        curve, marks = ax.lines[1], ax.lines[2]
        x, r = curve.get_data()
        self.assertEqual(len(x), 301)
        self.assertEqual([bits(v) for v in np.asarray(r).tolist()],
                         [bits(v) for v in kzrv.residual(x, pset)[0].tolist()])
        self.assertEqual(list(marks.get_xdata()), [q.x for q in roots])
        folder = os.environ.get("KZRV_PLOT_DIR") or tempfile.mkdtemp(prefix="kzrv-plot-")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "residual_three_equilibria.png")
        if os.path.exists(path):
            os.remove(path)
        fig.savefig(path, dpi=80)
        plt.close(fig)
        self.assertTrue(os.path.isfile(path))
        self.assertGreater(os.path.getsize(path), 1000)
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_sensitivities_as_bars(self):
        from support import VALID, derivatives
        solved = kzrv.solve([VALID, VALID[:12] + [0.5, 0.1]], method="refined",
                            sensitivities=True)
        fig, ax = plt.subplots()
        self.assertIs(kzrv.plot_sensitivities(solved, ax=ax, row=1), ax)
        heights = [p.get_height() for p in ax.patches]
        want = [v for d in ("dx", "dpr", "dpa") for v in derivatives(solved, d, 1)]
        self.assertEqual([bits(v) for v in heights], [bits(v) for v in want])
        self.assertEqual([t.get_text() for t in ax.get_xticklabels()], kzrv.PARAMETERS)
        plt.close(fig)
        frame_ax = kzrv.plot_sensitivities(solved.to_frame(), row=1)
        self.assertEqual([bits(p.get_height()) for p in frame_ax.patches],
                         [bits(v) for v in want])
        plt.close(frame_ax.figure)
        with self.assertRaisesRegex(ValueError, "^result: expected a solve with sensitivities"):
            kzrv.plot_sensitivities(kzrv.solve(VALID))

    def test_the_labels_of_close_equilibria_never_overlap(self):
        # Near the fold the two upper equilibria are close: their labels,
        # drawn at the same offset, would cover each other.
        three = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
        for mcb, size in [(0.018, (6.4, 4.0)), (0.02, (3.0, 2.0)), (-0.46, (3.0, 2.0))]:
            pset = three[:9] + [mcb] + three[10:]
            roots = kzrv.equilibria(pset)
            self.assertEqual(len(roots), 3, mcb)
            for method in ("legacy", "refined"):
                fig, ax = plt.subplots(figsize=size)
                kzrv.plot_residual(pset, ax=ax, method=method)
                fig.canvas.draw()
                boxes = [t.get_window_extent() for t in ax.texts]
                self.assertEqual(sorted(t.get_text() for t in ax.texts),
                                 sorted("%.4f" % q.x for q in roots))
                for i in range(len(boxes)):
                    for j in range(i):
                        self.assertFalse(boxes[i].overlaps(boxes[j]),
                                         (mcb, method, ax.texts[i].get_text(),
                                          ax.texts[j].get_text()))
                plt.close(fig)
        with self.assertRaises(kzrv.InvalidSet):
            kzrv.plot_residual([float("nan")] * 14)

    def test_a_new_figure_and_a_gap_where_r_is_nan(self):
        pset = [r[:14] for r in read_inc("equilibria_table.inc")][3]
        ax = kzrv.plot_residual(pset)
        x, r = ax.lines[1].get_data()
        self.assertEqual(x[0], 0.0)
        self.assertTrue(np.isnan(r[0]), "r(0) is NaN for this set")
        self.assertTrue(np.isfinite(r[1:]).all())
        plt.close(ax.figure)


if __name__ == "__main__":
    unittest.main()
