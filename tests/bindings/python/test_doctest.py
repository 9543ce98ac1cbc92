"""The Examples of the package's docstrings, run as doctests against the
installed package (the plots' with numpy and matplotlib only, the
certified scan's where the optional libkzrv_certified is built).

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_doctest
"""
import doctest
import importlib
import unittest

import kzrv
from kzrv import _loading
from kzrv._inputs import np

try:
    import matplotlib
    matplotlib.use("Agg")
except ImportError:
    matplotlib = None

MODULES = ["kzrv._names", "kzrv._solve", "kzrv._equilibria", "kzrv._branches",
           "kzrv._utilities", "kzrv._kernels"]
if np is not None:
    MODULES.append("kzrv._maps")
if np is not None and matplotlib is not None:
    MODULES.append("kzrv._plot")


try:
    _loading.certified()
    certified = True
except kzrv.Unavailable:
    certified = False


def skip_certified(test):
    """Without the optional component its examples are skipped: those of a
    docstring from the first that asks for the certified scan on (they
    come last)."""
    if not certified:
        skipping = False
        for example in test.examples:
            skipping = skipping or "certified=True" in example.source
            if skipping:
                example.options[doctest.SKIP] = True


def load_tests(loader, tests, ignore):
    for name in MODULES:
        tests.addTests(doctest.DocTestSuite(importlib.import_module(name),
                                            extraglobs={"kzrv": kzrv}, setUp=skip_certified))
    return tests


class Examples(unittest.TestCase):
    def test_the_public_functions_have_examples(self):
        for name in ("solve", "check", "equilibria", "zeroin", "meaning", "eigen",
                     "plot_residual", "plot_sensitivities", "bvnd", "phi", "branches",
                     "plot_branches", "equilibrium_map", "plot_map"):
            doc = getattr(kzrv, name).__doc__
            for section in ("Parameters", "Returns", "Examples"):
                self.assertIn(section, doc, "%s: %s" % (name, section))


if __name__ == "__main__":
    unittest.main()
