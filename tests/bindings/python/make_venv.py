#!/usr/bin/env python3
"""Installs the package kzrv as a user would: a fresh virtual environment
(with the interpreter's site packages, for numpy, pandas and matplotlib)
and pip, offline, without build isolation.

    make_venv.py <venv> <hosts/python> <library dir>

The project directory is copied first, so that builds for several
interpreters and build trees never share setuptools' build directory.
"""
import os
import shutil
import subprocess
import sys


def main():
    venv, project, libdir = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(venv, ignore_errors=True)
    subprocess.check_call([sys.executable, "-m", "venv", "--system-site-packages", venv])
    source = os.path.join(venv, "source")
    shutil.copytree(project, source,
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__", "*.so"))
    python = os.path.join(venv, "Scripts" if os.name == "nt" else "bin", "python")
    env = dict(os.environ, KZRV_LIBRARY_DIR=libdir)
    for var in ("LD_PRELOAD", "PYTHONPATH"):
        env.pop(var, None)
    subprocess.check_call([python, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                           "--no-index", "--disable-pip-version-check", source], env=env,
                          cwd=venv)
    return 0


if __name__ == "__main__":
    sys.exit(main())
