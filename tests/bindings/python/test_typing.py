"""The package's type hints, checked by mypy (Debian's python3 -m mypy) with
hosts/python/mypy.ini: every function annotated, no error.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_typing
"""
import os
import subprocess
import sys
import tempfile
import unittest

import kzrv
from support import SOURCE

PACKAGE = os.path.join(SOURCE, "hosts", "python")


def has_mypy():
    return subprocess.run([sys.executable, "-c", "import mypy"],
                          capture_output=True).returncode == 0


class Typing(unittest.TestCase):
    def test_the_installed_package_says_it_is_typed(self):
        folder = os.path.dirname(kzrv.__file__)
        self.assertTrue(os.path.isfile(os.path.join(folder, "py.typed")))
        self.assertTrue(os.path.isfile(os.path.join(folder, "_vector.pyi")))

    def test_the_metadata(self):
        from importlib import metadata
        meta = metadata.metadata("kzrv")
        self.assertEqual(meta["Name"], "kzrv")
        self.assertEqual(meta["Version"], kzrv.__version__)
        self.assertEqual(meta["License"], "BSD-3-Clause")
        self.assertIn("License :: OSI Approved :: BSD License", meta.get_all("Classifier"))
        self.assertIn("Typing :: Typed", meta.get_all("Classifier"))
        # the README it ships, and the licence beside it
        self.assertIn("# kzrv for Python", meta.get_payload() or meta["Description"])
        files = [str(f) for f in metadata.files("kzrv") or []]
        self.assertTrue(any(f.endswith("LICENSE") for f in files), files)

    @unittest.skipUnless(has_mypy(), "mypy not installed (Debian's mypy)")
    @unittest.skipIf(os.environ.get("KZRV_NO_NUMPY"), "the same check as with numpy")
    def test_mypy_finds_no_error(self):
        with tempfile.TemporaryDirectory() as cache:
            run = subprocess.run([sys.executable, "-m", "mypy", "--config-file",
                                  os.path.join(PACKAGE, "mypy.ini"), "--cache-dir", cache,
                                  os.path.join(PACKAGE, "kzrv")],
                                 capture_output=True, text=True, cwd=PACKAGE)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Success: no issues found", run.stdout)

    @unittest.skipUnless(has_mypy(), "mypy not installed (Debian's mypy)")
    @unittest.skipIf(os.environ.get("KZRV_NO_NUMPY"), "the same check as with numpy")
    def test_a_caller_is_checked_against_the_hints(self):
        # A caller's code as mypy sees it: the result's class is the same
        # for a list, an array and a DataFrame, and a misspelt method or a
        # status compared with a word the library never gives is an error.
        good = """
import kzrv
import pandas as pd
frame = pd.DataFrame([[0.1] * 14], columns=kzrv.PARAMETERS)
reveal_type(kzrv.solve([[0.1] * 14], method="refined"))
reveal_type(kzrv.solve(frame))
reveal_type(kzrv.equilibria(frame, certified=True))
m: kzrv.Method = "legacy"
kzrv.solve([0.1] * 14, method=m).summary()
"""
        bad = """
import kzrv
kzrv.solve([0.1] * 14, method="refind")
kzrv.equilibria([[0.1] * 14], method="Refined")
s: kzrv.Status = "converged"
"""
        runs = {}
        with tempfile.TemporaryDirectory() as work:
            for name, text in (("good", good), ("bad", bad)):
                path = os.path.join(work, name + ".py")
                with open(path, "w") as f:
                    f.write(text)
                runs[name] = subprocess.run(
                    [sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir",
                     os.path.join(work, "cache"), "--ignore-missing-imports", path],
                    capture_output=True, text=True, cwd=work)
        out = runs["good"].stdout
        self.assertEqual(runs["good"].returncode, 0, out + runs["good"].stderr)
        self.assertEqual(out.count('Revealed type is "kzrv._record.Solution"'), 2, out)
        self.assertEqual(out.count('Revealed type is "kzrv._record.CertifiedItems"'), 1, out)
        out = runs["bad"].stdout
        self.assertEqual(runs["bad"].returncode, 1, out)
        for line in (3, 4, 5):
            self.assertRegex(out, r"bad\.py:%d: error: .*([Ii]ncompatible type|No overload variant)" % line)

    def test_the_words_of_the_hints_are_the_librarys(self):
        from typing import get_args
        from kzrv import _names
        self.assertEqual(get_args(kzrv.Method), kzrv.METHODS)
        self.assertEqual(set(get_args(kzrv.Status)), set(kzrv.STATUSES))
        self.assertEqual(get_args(kzrv.BranchStatus), _names.BRANCH_STATUSES)
        self.assertEqual(get_args(kzrv.BranchOrigin), _names.BRANCH_ORIGINS)
        kinds = []
        while True:
            name = kzrv._loading.reentrant().kzrv_item_kind_name(len(kinds))
            if name is None or name.decode() in kinds or name.decode() == "unknown":
                break
            kinds.append(name.decode())
        self.assertEqual(list(get_args(kzrv.ItemKind)), kinds)


if __name__ == "__main__":
    unittest.main()
