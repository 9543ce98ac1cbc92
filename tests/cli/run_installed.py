#!/usr/bin/env python3
"""The installed kzrv: bin/kzrv runs from the prefix alone and solves the
built-in example as the build tree's does.

usage: run_installed.py PREFIX SOURCE_DIR
"""
import csv
import io
import os
import subprocess
import sys

prefix, source = sys.argv[1], sys.argv[2]
kzrv = os.path.join(prefix, "bin", "kzrv")
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
check(os.access(kzrv, os.X_OK), "bin/kzrv installed")
p = subprocess.run([kzrv, "--version"], capture_output=True, text=True, env=env)
check(p.returncode == 0 and p.stdout.startswith("kzrv "), f"bin/kzrv --version: {p.stdout.strip()}")
p = subprocess.run([kzrv, "solve", "--example"], capture_output=True, text=True, env=env)
with open(os.path.join(source, "examples", "batch.csv")) as f:
    sets = sum(1 for line in f if line.strip() and not line.startswith("#")) - 1
table = list(csv.DictReader(io.StringIO(p.stdout)))
check(p.returncode == 0 and len(table) == sets and all(r["status"] for r in table),
      "bin/kzrv solve --example: one row a set")
sys.exit(1 if failures else 0)
