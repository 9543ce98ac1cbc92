"""Derivatives of the solve: kzrv.solve_vjp against the sensitivities of
the same solve, Solution.jacobian, kzrv.torch under gradcheck, and the
worked estimation of examples/estimation.py (recovery of the true
coefficients, and its gradient against central differences).

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_gradients
"""
import importlib
import os
import pickle
import sys
import unittest

import kzrv
from kzrv._inputs import np
from support import SOURCE

try:
    import torch
except ImportError:
    torch = None
try:
    import scipy.optimize  # noqa: F401
except ImportError:
    scipy = None


def estimation():
    """examples/estimation.py as a module."""
    folder = os.path.join(SOURCE, "examples")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    return importlib.import_module("estimation")


SET = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]
# The three-root set (folds in mcb between -0.3 and 0.3) and a set whose
# residual has a step (party A's v and w without variance).
THREE = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
JUMP = [0.11, 0.47, -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35]


@unittest.skipIf(np is None, "numpy is needed for the derivatives' arrays")
class Products(unittest.TestCase):
    def test_product_is_the_weighted_jacobians(self):
        rng = np.random.default_rng(34)
        sets = np.tile(SET, (50, 1)) + 0.05 * rng.standard_normal((50, 14)) * \
            np.array([1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0])
        sets = np.vstack([sets, JUMP])
        s = kzrv.solve(sets, method="refined", tol=1e-12, sensitivities=True)
        c = rng.standard_normal((3, len(sets)))
        weighed = sum(c[k][:, None] * s.jacobian(o) for k, o in enumerate(("x", "pr", "pa")))
        # From the solution's arrays, from its columns alone (a pickled
        # copy keeps no arrays), and solved again.
        for g in (kzrv.solve_vjp(sets, *c, solution=s),
                  kzrv.solve_vjp(sets, *c, solution=pickle.loads(pickle.dumps(s))),
                  kzrv.solve_vjp(sets, *c, tol=1e-12)):
            self.assertEqual(g.gradient.shape, (51, 14))
            self.assertEqual(list(g.derivative), ["smooth"] * 50 + ["jump"])
            np.testing.assert_allclose(g.gradient[:50], weighed[:50], rtol=1e-12, atol=1e-15)
            self.assertTrue(np.isnan(g.gradient[50]).all())
        # The Jacobian's columns are PARAMETERS: column q is d<out>_d<q>.
        for q, name in enumerate(kzrv.PARAMETERS):
            np.testing.assert_array_equal(s.jacobian("pr")[:, q], s["dpr_d" + name])
        # A solution without sensitivities, or another output, is refused.
        with self.assertRaisesRegex(ValueError, "sensitivities=True"):
            kzrv.solve(sets, method="refined").jacobian("x")
        with self.assertRaisesRegex(ValueError, "'x', 'pr', 'pa'"):
            s.jacobian("prior")

    def test_the_solutions_equilibrium_or_a_mismatch(self):
        # Of the three-root set's equilibria, the product is that of the
        # solution given; a solution of other sets is a mismatch.
        e = kzrv.equilibria([THREE], method="refined", tol=1e-13, sensitivities=True)
        self.assertEqual(len(e.x), 3)
        other = kzrv.solve(SET, method="refined")
        g = kzrv.solve_vjp(THREE, x=1.0, solution=other)
        self.assertEqual(g.derivative, "mismatch")
        self.assertTrue(np.isnan(g.gradient).all())
        one = kzrv.solve(THREE, method="refined", tol=1e-13)
        k = int(np.argmin(abs(e.x - one.x)))
        g = kzrv.solve_vjp(THREE, x=1.0, solution=one)
        np.testing.assert_allclose(g.gradient, [e["dx_d" + q][k] for q in kzrv.PARAMETERS],
                                   rtol=1e-9, atol=1e-12)


class OneSet(unittest.TestCase):
    def test_one_set_is_the_batchs_row(self):
        # One set given as the common case writes it takes the compiled
        # per-call path; its fields are those of the general path's row.
        ints = [0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0]
        for one in (SET, tuple(SET), ints, JUMP, [float("nan")] * 14):
            for options in ({}, {"method": "refined", "sensitivities": True, "tol": 1e-12},
                            {"method": "legacy", "threads": 1}):
                got = kzrv.solve(one, **options)
                row = kzrv.solve([one, one], **options)
                self.assertEqual(got._fields, row._fields)
                for name, value in zip(got._fields, got):
                    first = row[name][0]
                    first = first.item() if hasattr(first, "item") else first
                    self.assertIs(type(value), type(first), name)
                    self.assertEqual(repr(value), repr(first), name)
        # What the library refuses is still refused in its words.
        with self.assertRaisesRegex(ValueError, "tol must be a finite number >= 0"):
            kzrv.solve(SET, tol=-1.0)
        with self.assertRaisesRegex(TypeError, "threads"):
            kzrv.solve(SET, threads=1.5)


@unittest.skipIf(torch is None or np is None, "PyTorch (python3-torch) is not installed")
class Torch(unittest.TestCase):
    def test_gradcheck(self):
        import kzrv.torch
        sets = torch.tensor([SET, THREE], dtype=torch.float64, requires_grad=True)
        self.assertTrue(torch.autograd.gradcheck(lambda p: kzrv.torch.solve(p, 1e-14), (sets,)))

    def test_a_jump_has_nan_gradients(self):
        import kzrv.torch
        sets = torch.tensor([SET, JUMP], dtype=torch.float64, requires_grad=True)
        x, pr, pa = kzrv.torch.solve(sets)
        (x + pa).sum().backward()
        self.assertTrue(torch.isfinite(sets.grad[0]).all())
        self.assertTrue(torch.isnan(sets.grad[1]).all())


@unittest.skipIf(np is None or scipy is None, "numpy and scipy (python3-scipy) are needed")
class Estimation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.m = estimation()
        cls.z, cls.y = cls.m.simulate(10000)

    def test_recovers_the_coefficients(self):
        est, se, fit = self.m.fit_scipy(self.z, self.y)
        self.assertTrue(fit.success, fit.message)
        self.assertTrue((abs(est - self.m.TRUE) < 3 * se).all(), (est, se))
        if torch is not None:
            np.testing.assert_allclose(self.m.fit_torch(self.z, self.y), est, atol=1e-4)

    def test_gradient_against_central_differences(self):
        beta = self.m.TRUE + np.array([0.03, -0.02, 0.05, 0.01])
        _, grad = self.m.negative_loglik(beta, self.z, self.y)
        for k in range(4):
            h = np.zeros(4)
            h[k] = 1e-5
            up, _ = self.m.negative_loglik(beta + h, self.z, self.y)
            down, _ = self.m.negative_loglik(beta - h, self.z, self.y)
            central = (up - down) / 2e-5
            self.assertLess(abs(central - grad[k]), 1e-6 * abs(grad[k]), (k, central, grad[k]))


if __name__ == "__main__":
    unittest.main()
