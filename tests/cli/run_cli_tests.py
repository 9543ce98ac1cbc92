#!/usr/bin/env python3
"""End-to-end runs of the command-line host kzrv on small CSV fixtures.

usage: run_cli_tests.py KZRV SOURCE_DIR

Checks output and exit status of `kzrv solve`, `equilibria`, `check` and
`residual`: the equilibrium of the fixture sets against the independent
mpmath table (tests/reference/equilibrium_table.inc), `solve --threads`
(libkzrv's batch) printing what the set-by-set solve prints, every
equilibrium against tests/reference/equilibria_table.inc, a permuted header
giving the same answers as the standard one, invalid and NaN-at-zero sets
reported in their row's place, and every kind of bad input rejected with a
message naming its line and column and a non-zero status, never a crash.
"""
import csv
import io
import os
import re
import subprocess
import sys

kzrv, source = sys.argv[1], sys.argv[2]
fixtures = os.path.join(source, "tests", "cli", "fixtures")
failures = []


def run(*args, stdin=None):
    p = subprocess.run([kzrv, *args], input=stdin, capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def fixture(name):
    return os.path.join(fixtures, name)


def rows(text):
    return list(csv.DictReader(io.StringIO(text)))


reference = []
with open(os.path.join(source, "tests", "reference", "equilibrium_table.inc")) as f:
    for line in f:
        if line.lstrip().startswith("{"):
            reference.append([float(v) for v in line.replace("{", "").replace("}", "").split(",") if v.strip()])

# -- solve: the fixture batch ------------------------------------------------
# standard.csv: rows 1, 2, 4, 5, 7, 8 are reference sets 1 to 6; row 3 is
# invalid (code -6); row 6 is NaN at belief 0.
status, out, err = run("solve", fixture("standard.csv"))
check(status == 0 and err == "", "solve standard.csv: status 0, nothing on stderr")
table = rows(out)
check(out.splitlines()[0] == "row,x,pr,pa,prior,residual,sign_change,note", "solve: header line")
check([r["row"] for r in table] == [str(i) for i in range(1, 9)], "solve: one line per set, numbered")
worst = 0.0
for row_no, ref in zip([1, 2, 4, 5, 7, 8], reference):
    r = table[row_no - 1]
    dx = abs(float(r["x"]) - ref[14])
    worst = max(worst, dx)
    check(dx < 5e-7 and abs(float(r["pr"]) - ref[15]) < 5e-7 and abs(float(r["pa"]) - ref[16]) < 5e-7
          and abs(float(r["prior"]) - ref[17]) < 1e-15, f"solve row {row_no}: agrees with mpmath")
    check(r["sign_change"] == "yes" and r["note"] == "" and abs(float(r["residual"])) < 1e-9,
          f"solve row {row_no}: a root, no note")
print(f"     largest |dx*| against mpmath: {worst:.3g}")
bad = table[2]
check(all(bad[k] == "" for k in ["x", "pr", "pa", "prior", "residual", "sign_change"])
      and bad["note"] == "invalid set: code -6, correlation of party B's v and w beyond +-1",
      "solve row 3: invalid set reported with code and meaning")
nan0 = table[5]
check(0.0 < float(nan0["x"]) <= 1e-10 and nan0["sign_change"] == "no"
      and "NaN at belief 0" in nan0["note"] and "never acts" in nan0["note"],
      "solve row 6: NaN at belief 0, reported next to 0 with its note")

# The same sets with shuffled columns, CRLF line ends, spaces, a comment
# and a blank line: the registry follows the header, the answers are the same.
status, perm_out, err = run("solve", fixture("permuted.csv"))
check(status == 0 and perm_out == out, "solve permuted.csv: same output as standard.csv")
with open(fixture("standard.csv")) as f:
    status, stdin_out, _ = run("solve", "-", stdin=f.read())
check(status == 0 and stdin_out == out, "solve -: reads standard input")

# --tol
status, loose, _ = run("solve", fixture("standard.csv"), "--tol", "1e-4")
check(status == 0 and all(abs(float(a["x"]) - float(b["x"])) < 2e-4
                          for a, b in zip(rows(loose), table) if a["x"] and b["x"]),
      "solve --tol 1e-4: runs, x within the looser tolerance")
for bad_tol in ["nan", "-1", "inf", "abc"]:
    status, o, e = run("solve", fixture("standard.csv"), "--tol", bad_tol)
    check(status != 0 and status > 0 and o == "" and "tol" in e, f"solve --tol {bad_tol}: rejected")

# --threads: libkzrv's threaded batch prints exactly what the set-by-set
# solve through lib_kZRV prints, for any number of threads.
for name in ["standard.csv", "permuted.csv"]:
    _, serial, _ = run("solve", fixture(name))
    for threads in ["1", "2", "0"]:
        status, threaded, err = run("solve", fixture(name), "--threads", threads)
        check(status == 0 and err == "" and threaded == serial,
              f"solve {name} --threads {threads}: same output as without")
status, threaded, _ = run("solve", fixture("standard.csv"), "--threads", "3", "--tol", "1e-4")
check(status == 0 and threaded == loose, "solve --threads 3 --tol 1e-4: same as without --threads")
for bad_threads in ["-1", "x", "1.5"]:
    status, o, e = run("solve", fixture("standard.csv"), "--threads", bad_threads)
    check(status != 0 and status > 0 and o == "" and "threads" in e, f"solve --threads {bad_threads}: rejected")

# -- equilibria --------------------------------------------------------------
eq_reference = []
with open(os.path.join(source, "tests", "reference", "equilibria_table.inc")) as f:
    for line in f:
        if line.lstrip().startswith("{"):
            v = [float(t) for t in re.findall(r"-?\d+\.\d+(?:e-?\d+)?|-?\d+", line)]
            count = int(v[14])
            eq_reference.append([v[15 + 3 * i:18 + 3 * i] for i in range(count)])
status, out, err = run("equilibria", fixture("equilibria.csv"))
check(status == 0 and err == "" and out.splitlines()[0] == "row,root,x,pr,pa,residual,note",
      "equilibria: status 0, header line")
found = {}
for r in rows(out):
    found.setdefault(int(r["row"]), []).append(r)
for row_no, ref in zip([1, 2, 4, 5], eq_reference):
    got = found.get(row_no, [])
    check(len(got) == len(ref) and [g["root"] for g in got] == [str(i + 1) for i in range(len(ref))],
          f"equilibria row {row_no}: {len(ref)} root(s), numbered")
    for g, (x, pr, pa) in zip(got, ref):
        check(abs(float(g["x"]) - x) < 5e-7 and abs(float(g["pr"]) - pr) < 5e-7
              and abs(float(g["pa"]) - pa) < 5e-7 and abs(float(g["residual"])) < 1e-9,
              f"equilibria row {row_no} root {g['root']}: agrees with mpmath")
check(len(found.get(3, [])) == 1 and found[3][0]["x"] == ""
      and found[3][0]["note"] == "invalid set: code -6, correlation of party B's v and w beyond +-1",
      "equilibria row 3: invalid set reported with code and meaning")
check("NaN at belief 0" in found[5][0]["note"], "equilibria row 5: NaN at belief 0 noted")
status, out, _ = run("equilibria", fixture("equilibria.csv"), "--row", "4", "--grid", "2")
check(status == 0 and len(rows(out)) == 1 and rows(out)[0]["row"] == "4",
      "equilibria --row 4 --grid 2: a coarse grid sees one of the three roots")
status, out, _ = run("equilibria", fixture("equilibria.csv"), "--row", "4")
check(status == 0 and len(rows(out)) == 3, "equilibria --row 4: three roots")
status, o, e = run("equilibria", fixture("equilibria.csv"), "--row", "6")
check(status == 1 and o == "" and "--row 6" in e, "equilibria --row beyond the input: error")
for bad in [["--grid", "0"], ["--row", "0"], ["--tol", "nan"], ["--grid", "x"]]:
    status, o, e = run("equilibria", fixture("equilibria.csv"), *bad)
    check(status != 0 and status > 0 and o == "", f"equilibria {' '.join(bad)}: rejected")

# -- the built-in example batch ---------------------------------------------
status, builtin, err = run("solve")
status2, from_file, _ = run("solve", os.path.join(source, "examples", "batch.csv"))
check(status == 0 and status2 == 0 and builtin == from_file and len(rows(builtin)) >= 3,
      "solve without a file: the example batch, same as examples/batch.csv")

# -- check -------------------------------------------------------------------
status, out, err = run("check", fixture("permuted.csv"))
codes = [(r["row"], r["code"]) for r in rows(out)]
check(status == 0 and codes == [(str(i), "-6" if i == 3 else "1") for i in range(1, 9)],
      "check permuted.csv: codes per set")
check(rows(out)[2]["meaning"] == "correlation of party B's v and w beyond +-1"
      and rows(out)[0]["meaning"] == "admissible", "check: meanings")

# -- residual ----------------------------------------------------------------
status, out, err = run("residual", fixture("standard.csv"), "--points", "5")
grid = rows(out)
check(status == 0 and [g["x"] for g in grid] == ["0", "0.25", "0.5", "0.75", "1"], "residual: grid of 5 beliefs")
r = [float(g["residual"]) for g in grid]
check(r[0] < 0 < r[-1], "residual: negative at 0, positive at 1 for set 1")
status, out6, _ = run("residual", fixture("permuted.csv"), "--row", "6", "--points", "3")
check(status == 0 and rows(out6)[0]["residual"] == "nan" and rows(out6)[0]["pa"] == "0",
      "residual --row 6: NaN at belief 0 where A never acts")
status, out3, err3 = run("residual", fixture("standard.csv"), "--row", "3")
check(status == 0 and "invalid" in err3 and "-6" in err3, "residual of an invalid set: tabulated with a warning")
status, o, e = run("residual", fixture("standard.csv"), "--row", "9")
check(status == 1 and o == "" and "--row 9" in e, "residual --row beyond the input: error")
status, o, e = run("residual", fixture("standard.csv"), "--points", "1")
check(status != 0 and o == "", "residual --points 1: rejected")

# -- bad input: message naming line and column, non-zero status, no output --
bad_inputs = [
    ("missing_column.csv", r"line 1: missing column 'svaa'"),
    ("duplicated_column.csv", r"line 1, column 15: duplicated column 'mva' \(also column 2\)"),
    ("unknown_column.csv", r"line 1, column 14: unknown column 'svwB'"),
    ("non_numeric.csv", r"line 3, column 4 \(mwa\): not a number: 'abc'"),
    ("non_finite_nan.csv", r"line 2, column 8 \(sawa\): not a finite number: 'nan'"),
    ("non_finite_inf.csv", r"line 2, column 1 \(msa\): not a finite number: '-inf'"),
    ("non_finite_overflow.csv", r"line 4, column 13 \(svvb\): not a finite number: '1e999'"),
    ("empty_field.csv", r"line 2, column 10 \(mcb\): empty field"),
    ("two_numbers.csv", r"line 2, column 10 \(mcb\): not a number: '0.5 0.2'"),
    ("ragged_short.csv", r"line 3: 13 fields, but the header names 14 columns"),
    ("ragged_long.csv", r"line 2: 15 fields, but the header names 14 columns"),
    ("empty.csv", r"no header line"),
    ("comments_only.csv", r"no header line"),
]
for name, pattern in bad_inputs:
    for command in ["solve", "check", "residual", "equilibria"]:
        status, o, e = run(command, fixture(name))
        full = (re.escape(fixture(name)) + ", " + pattern if pattern.startswith("line")
                else re.escape(fixture(name)) + ": " + pattern)
        check(status == 1 and o == "" and re.search(full, e) is not None,
              f"{command} {name}: status 1, message '{e.strip()}'")
with open(fixture("non_numeric.csv")) as f:
    status, o, e = run("solve", "-", stdin=f.read())
check(status == 1 and "<stdin>, line 3, column 4 (mwa)" in e, "solve - with bad input names <stdin>")
status, o, e = run("solve", fixture("no_such_file.csv"))
check(status == 1 and "cannot open" in e, "solve of a missing file: error")
status, o, e = run("solve", fixture("header_only.csv"))
check(status == 0 and o == "row,x,pr,pa,prior,residual,sign_change,note\n", "header only: no sets, no error")
status, o, e = run("frobnicate")
check(status != 0 and status > 0, "unknown subcommand: usage error")
status, o, e = run()
check(status != 0 and status > 0, "no subcommand: usage error")

# -- a long input with stderr not a terminal: no progress bar ----------------
with open(fixture("standard.csv")) as f:
    lines = f.read().splitlines()
long_input = "\n".join([lines[0]] + [lines[1]] * 3000) + "\n"
status, o, e = run("solve", "-", stdin=long_input)
check(status == 0 and e == "" and len(rows(o)) == 3000, "3000 sets: solved, no progress bar off a terminal")
status, o4, e = run("solve", "-", "--threads", "4", stdin=long_input)
check(status == 0 and e == "" and o4 == o, "3000 sets --threads 4: same output")

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
