#!/usr/bin/env python3
"""kzrv.equilibria in Python against the command line's kzrv equilibria, on
the same CSV of seeded sets, at the same number of threads.

    python_equilibria.py --kzrv build/default/tools/kzrv [--sets 50000]
                         [--threads 0] [--repeat 3] [--grid 1000]

The sets are the seeded valid sets of tests/support/random_sets.hpp (the
same doubles as tests/bindings/python/support.py's RandomSets), with an
`id` column, written once to a CSV file.  Times, each the best of
--repeat runs taken in turn:

  kzrv      kzrv equilibria FILE -o OUT: read, scan, write CSV;
  batch     kzrv.equilibria(df) on the DataFrame in memory (the scan and
            the DataFrame of the results);
  file      pd.read_csv, kzrv.equilibria, DataFrame.to_csv: the command
            line's work, in Python.

The ratios batch / kzrv and file / kzrv are printed.  Needs the package
kzrv installed, with numpy and pandas.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "bindings", "python"))

import pandas as pd  # noqa: E402

import kzrv  # noqa: E402
from support import RandomSets  # noqa: E402


def best(run, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--kzrv", required=True, help="the command line kzrv")
    p.add_argument("--sets", type=float, default=50000)
    p.add_argument("--threads", type=int, default=0)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--grid", type=int, default=1000)
    a = p.parse_args()
    n = int(a.sets)
    df = pd.DataFrame(RandomSets(20261222).table(n), columns=kzrv.PARAMETERS)
    df.insert(0, "id", range(1, n + 1))
    with tempfile.TemporaryDirectory() as folder:
        path, out, py_out = (os.path.join(folder, f) for f in ("sets.csv", "cli.csv", "py.csv"))
        df.to_csv(path, index=False, float_format="%.17g")
        cli = [a.kzrv, "equilibria", path, "-o", out, "--threads", str(a.threads),
               "--grid", str(a.grid)]
        read = pd.read_csv(path, float_precision="round_trip")

        def command_line():
            subprocess.run(cli, check=True)

        def batch():
            return kzrv.equilibria(read, grid=a.grid, threads=a.threads)

        def file():
            got = kzrv.equilibria(pd.read_csv(path, float_precision="round_trip"),
                                  grid=a.grid, threads=a.threads)
            got.to_csv(py_out, index=False)

        times = {}
        for name, run in (("kzrv", command_line), ("batch", batch), ("file", file)):
            times[name] = best(run, a.repeat)
        roots = batch()
        theirs = pd.read_csv(out, float_precision="round_trip")
    same = len(theirs) == len(roots) and (theirs["x"].fillna(-1.0).to_numpy()
                                          == roots["x"].fillna(-1.0).to_numpy()).all()
    print("%d sets, %d root rows (command line: %d, %s x), threads %d (%d used), grid %d"
          % (n, len(roots), len(theirs), "the same" if same else "other", a.threads,
             kzrv.thread_count(a.threads), a.grid))
    for name in ("kzrv", "batch", "file"):
        print("  %-6s %8.3f s  %6.2f x kzrv" % (name, times[name], times[name] / times["kzrv"]))


if __name__ == "__main__":
    main()
