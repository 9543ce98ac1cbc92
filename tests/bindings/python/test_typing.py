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


if __name__ == "__main__":
    unittest.main()
