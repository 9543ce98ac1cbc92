#!/usr/bin/env python3
"""One table of sets through every surface: the command line, Python, R
and Dask must give the same fields in the same order, the same carried
columns, statuses, codes and root counts, and the same numbers bit for bit.

    compare.py --kzrv BIN [--rscript RSCRIPT --r-lib DIR] [--dask] [--certified=yes|no] SETS.CSV

Each surface solves and scans the sets of SETS.CSV (an `id` and a `region`
column beside the 14 quantities) by both methods, refined with its
sensitivities, and with --certified=yes (a build with libkzrv_certified) also
by the certified scan.  The command line's JSON Lines are the reference; the other
surfaces' tables are compared with them column by column.  R writes its
numbers with 17 significant digits, which read back to the same doubles.
"""
import argparse
import csv
import io
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

import pandas as pd

import kzrv

CARRIED = ["id", "region"]


def bits(v):
    """A value as comparable bits: every NaN is one NaN, -0.0 is not 0.0."""
    if v is None:
        return ("missing",)
    if isinstance(v, bool):
        return ("bool", v)
    if isinstance(v, (int,)) and not isinstance(v, bool):
        return ("int", v)
    if isinstance(v, float):
        if math.isnan(v):
            return ("missing",)
        return ("float", struct.pack("<d", v))
    return ("text", str(v))


def normalise(value, kind):
    """One cell as a Python value of the schema's kind."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return None
    if isinstance(value, str) and value in ("NA", ""):
        return None
    if kind == "real":
        return float(value)
    if kind == "integer":
        return int(value)
    if kind == "boolean":
        if isinstance(value, str):
            return {"TRUE": True, "FALSE": False, "true": True, "false": False}[value]
        return bool(value)
    return str(value)


def kinds():
    """The schema's fields and their kinds, as the library lists them
    (kzrv_table_size, kzrv_table_field)."""
    from kzrv import _schema
    kind_names = {0: "real", 1: "integer", 2: "boolean", 3: "text"}
    out = {}
    for table, number in (("solve", _schema.SOLVE), ("equilibria", _schema.EQUILIBRIA),
                          ("certified", _schema.CERTIFIED)):
        for sens in (False, True):
            out[(table, sens)] = [(f.name, kind_names[f.kind]) for f in _schema.TABLES[number, sens]]
    for table, number in (("map_points", _schema.MAP_POINTS), ("map_cusps", _schema.MAP_CUSPS),
                          ("map_curves", _schema.MAP_CURVES), ("map_regions", _schema.MAP_REGIONS)):
        out[(table, False)] = [(f.name, kind_names[f.kind]) for f in _schema.TABLES[number, False]]
    return out


def table_of(rows, columns):
    return [{c: r.get(c) for c in columns} for r in rows]


def frame_rows(df):
    df = df.reset_index(drop=True)
    return [{c: (None if pd.isna(v) else v.item() if hasattr(v, "item") else v)
             for c, v in row.items()} for _, row in df.iterrows()]


def run_cli(binary, command, csv_path, options):
    out = subprocess.run([binary, command, csv_path, "--format", "json"] + options,
                         check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.strip()]


R_SCRIPT = r"""
args <- commandArgs(trailingOnly = TRUE)
library(kzrv, lib.loc = args[1])
sets <- read.csv(args[2], stringsAsFactors = FALSE)
write_table <- function(df, path) {
  for (name in names(df)) {
    v <- df[[name]]
    if (is.double(v)) df[[name]] <- ifelse(is.na(v), "NA", sprintf("%.17g", v))
  }
  utils::write.csv(as.data.frame(df), path, row.names = FALSE, quote = TRUE)
}
for (m in c("legacy", "refined")) {
  s <- m == "refined"
  write_table(kzrv_solve(sets, method = m, sensitivities = s), file.path(args[3], paste0("solve_", m, ".csv")))
  write_table(kzrv_equilibria(sets, method = m, sensitivities = s), file.path(args[3], paste0("equilibria_", m, ".csv")))
}
if (length(args) > 3) {
  write_table(kzrv_equilibria(sets, certified = TRUE), file.path(args[3], "certified_certified.csv"))
  write_table(kzrv_equilibria(sets, certified = TRUE, max_seconds = as.numeric(args[5]),
                              max_intervals = as.numeric(args[6])),
              file.path(args[3], "certified_timed.csv"))
}
# The views of one set: its branches' tables and its residual by each method.
one <- as.numeric(sets[sets$id == "three_roots", kzrv_quantities()])
b <- kzrv_branches(one, "mcb", -0.3, 0.3)
for (t in c("points", "folds", "branches"))
  write_table(b[[t]], file.path(args[3], paste0("branches_", t, ".csv")))
for (m in c("legacy", "refined"))
  write_table(kzrv_curve(one, method = m)$curve, file.path(args[3], paste0("residual_", m, ".csv")))
"""


def run_r(rscript, lib, csv_path, certified):
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([rscript, "-e", R_SCRIPT, os.path.abspath(lib), os.path.abspath(csv_path), d]
                       + (["certified", str(TIME_LIMIT), str(WORK_LIMIT)] if certified else []),
                       check=True)
        out = {}
        for table, methods in CASES[:2] + (CASES[2:] if certified else []) + VIEWS:
            for m in methods:
                with open("%s/%s_%s.csv" % (d, table, m), newline="") as f:
                    reader = csv.DictReader(f)
                    out[(table, m)] = (reader.fieldnames, list(reader))
        return out


# (table, its methods): the certified scan has no sensitivities, and is run
# under its default budget and under a small work budget with a time limit
# generous enough that the work budget decides (so every surface finds the
# same items, on any machine).
CASES = [("solve", ("legacy", "refined")), ("equilibria", ("legacy", "refined")),
         ("certified", ("certified", "timed"))]
TIME_LIMIT, WORK_LIMIT = 30.0, 200

# The scans' tables must hold a set with more rows than its first slots:
# the library scans such a set again, and every surface must get the rows
# of that scan.
MOST_ROWS_OF_A_SET = 3

# The views of one set (the three_roots row): the tables of its branches
# as mcb moves from -0.3 to 0.3, and its residual at the default beliefs.
VIEW_SET, VIEW_RANGE = "three_roots", ("mcb", -0.3, 0.3)
VIEWS = [("branches", ("points", "folds", "branches")), ("residual", ("legacy", "refined"))]


def kinds_of(rows):
    """Each column's kind as the command line's JSON gives it."""
    out = []
    for c in rows[0]:
        seen = {type(r[c]) for r in rows if r[c] is not None}
        out.append((c, "real" if float in seen else "integer" if int in seen else
                    "boolean" if bool in seen else "text"))
    return out


def views(a, sets, r_tables):
    """The branches and residual tables of one set on every surface: the
    same columns (after the command line's carried columns and row), the
    same numbering, the same bits."""
    errors = []
    row = 1 + list(sets["id"]).index(VIEW_SET)
    pset = [float(sets[q].iloc[row - 1]) for q in kzrv.PARAMETERS]
    q, start, stop = VIEW_RANGE
    b = kzrv.branches(pset, q, start, stop)
    cases = [("branches", t, ["--quantity", q, "--start", repr(start), "--stop", repr(stop),
                              "--table", t], getattr(b, t).to_frame()) for t in VIEWS[0][1]]
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    for method in VIEWS[1][1]:
        ax = kzrv.plot_residual(pset, method=method)
        x, r = ax.lines[1].get_data()
        plt.close(ax.figure)
        cases.append(("residual", method, ["--method", method],
                      pd.DataFrame({"x": x, "residual": r})))
    for command, name, options, py in cases:
        cli = run_cli(a.kzrv, command, a.sets, ["--row", str(row)] + options)
        ok = all(r["row"] == row and r["id"] == VIEW_SET for r in cli)
        if not ok:
            errors.append("command line %s %s: not the rows of set %d" % (command, name, row))
        cli = [{c: v for c, v in r.items() if c not in CARRIED + ["row"]} for r in cli]
        fields = kinds_of(cli)
        want = [c for c, _ in fields]
        errors += compare("Python %s %s" % (command, name), list(py.columns), frame_rows(py),
                          want if command == "branches" else ["x", "residual"], cli, fields)
        if r_tables is not None:
            columns, rows = r_tables[(command, name)]
            errors += compare("R %s %s" % (command, name), columns, rows, want, cli, fields)
        print("%s %s: %d rows, columns %s" % (command, name, len(cli), want))
    return errors

TOLERANCES = ["-1", "NaN", "0", "1e-10", "1"]

R_TOLERANCES = r"""
args <- commandArgs(trailingOnly = TRUE)
library(kzrv, lib.loc = args[1])
sets <- read.csv(args[2], stringsAsFactors = FALSE)
for (t in args[-(1:2)]) {
  cat(tryCatch({ kzrv_solve(sets, tol = as.numeric(t)); "accepted" },
               error = function(e) conditionMessage(e)), "\n", sep = "")
}
"""


def r_said(a, script, args):
    """What the R script said of each of its arguments, a line each; None without R."""
    if not a.rscript:
        return None
    return subprocess.run([a.rscript, "-e", script, os.path.abspath(a.r_lib), os.path.abspath(a.sets)]
                          + args, check=True, capture_output=True, text=True).stdout.splitlines()


def library_words(tol):
    """What libkzrv says of a tolerance: None (accepted) or its words."""
    import ctypes
    from kzrv import _loading, _signatures
    lib = _loading.reentrant()
    o = _signatures.Options()
    lib.kzrv_default_options(ctypes.byref(o))
    o.tol = tol
    p = lib.kzrv_options_problem(ctypes.byref(o), 0)
    return None if p is None else p.decode()


def tolerance_table(a, sets, dsets):
    """Each surface accepts the tolerances the library accepts and refuses
    the others in the library's words."""
    errors = []
    r_lines = r_said(a, R_TOLERANCES, TOLERANCES)
    for i, text in enumerate(TOLERANCES):
        words = library_words(float(text))
        said = {}
        run = subprocess.run([a.kzrv, "solve", a.sets, "--tol", text, "--format", "json"],
                             capture_output=True, text=True)
        said["command line"] = None if run.returncode == 0 else run.stderr.strip()
        try:
            kzrv.solve(sets, tol=float(text))
            said["Python"] = None
        except ValueError as e:
            said["Python"] = str(e)
        if dsets is not None:
            import kzrv.dask as kd
            try:
                kd.solve(dsets, tol=float(text)).compute()
                said["Dask"] = None
            except ValueError as e:
                said["Dask"] = str(e)
        if r_lines is not None:
            said["R"] = None if r_lines[i] == "accepted" else r_lines[i]
        for surface, message in said.items():
            if (message is None) != (words is None) or (words and words not in message):
                errors.append("tol %s: %s says %r, the library %r" % (text, surface, message, words))
        print("tol %-6s %s" % (text, "accepted" if words is None else "refused: " + words))
    return errors


# One refusal of each options struct's rules, and of each scan's options
# given to the other, through every surface: the library's words (from its
# problem function, asked here directly), the command line's arguments, the
# Python call and the R call.
# Each surface must refuse it and print those words.
BRANCH_RANGE = ["branches", "--quantity", "mcb", "--start", "-0.3", "--stop", "0.3"]


def branch_refusal(field, value, text):
    """The row of a branch option given `value` (`text` on the command line and in R)."""
    return ("branch", {field: value}, BRANCH_RANGE + ["--" + field.replace("_", "-"), text],
            lambda s, p: kzrv.branches(p, "mcb", -0.3, 0.3, **{field: value}),
            'kzrv_branches(set, "mcb", -0.3, 0.3, %s = %s)' % (field, text))


MAP_PLANE = ["map", "--x", "mcb", "-1", "3", "--y", "mvb", "-2", "3"]


def map_refusal(fields, cli, python, r):
    """The row of a map refused: the struct's fields (with "quantity2" for
    the second axis's quantity), the command line's arguments beyond the
    plane, the Python call's keywords and axes, R's arguments."""
    return ("map", fields, MAP_PLANE[:5] + cli if "quantity2" in fields else MAP_PLANE + cli,
            lambda s, p: kzrv.equilibrium_map(p, ("mcb", -1.0, 3.0),
                                              ("mcb" if "quantity2" in fields else "mvb", -2.0, 3.0),
                                              **python),
            'kzrv_map(set, list("mcb", -1, 3), list(%s, -2, 3)%s)' % (
                '"mcb"' if "quantity2" in fields else '"mvb"', r))


def scan_refusal(certified, option, cli, python, r):
    """The row of an option given to the scan that does not take it: the
    command line's arguments after equilibria, the Python keywords, R's
    arguments."""
    return ("scan", {"certified": certified, "option": option},
            ["equilibria"] + (["--certified"] if certified else []) + cli,
            lambda s, p: kzrv.equilibria(s, certified=bool(certified), **python),
            "kzrv_equilibria(sets%s, %s)" % (", certified = TRUE" if certified else "", r))


REFUSALS = [
    ("options", {"tol": -1.0}, ["solve", "--tol", "-1"],
     lambda s, p: kzrv.solve(s, tol=-1.0), "kzrv_solve(sets, tol = -1)"),
    ("options", {"threads": -1}, ["solve", "--threads", "-1"],
     lambda s, p: kzrv.solve(s, threads=-1), "kzrv_solve(sets, threads = -1)"),
    ("options", {"grid": 0}, ["equilibria", "--grid", "0"],
     lambda s, p: kzrv.equilibria(s, grid=0), "kzrv_equilibria(sets, grid = 0)"),
    ("options", {"method": -1}, ["solve", "--method", "fast"],
     lambda s, p: kzrv.solve(s, method="fast"), 'kzrv_solve(sets, method = "fast")'),
    ("options", {"method": 0, "sensitivities": 1}, ["solve", "--method", "legacy", "--sensitivities"],
     lambda s, p: kzrv.solve(s, method="legacy", sensitivities=True),
     'kzrv_solve(sets, method = "legacy", sensitivities = TRUE)'),
    *[branch_refusal(field, value, text) for field, value, text in
      [("max_step", 2.0, "2"), ("tol", 1.0, "1"), ("max_points", 0, "0"), ("grid", 0, "0"),
       ("scans", 65, "65")]],
    ("branch", {"start": 1.0, "stop": 1.0}, ["branches", "--quantity", "mcb", "--start", "1", "--stop", "1"],
     lambda s, p: kzrv.branches(p, "mcb", 1.0, 1.0), 'kzrv_branches(set, "mcb", 1, 1)'),
    map_refusal({"quantity2": "mcb"}, ["--y", "mcb", "-2", "3"], {}, ""),
    map_refusal({"cells": 0}, ["--cells", "0"], {"cells": 0}, ", cells = 0"),
    map_refusal({"max_step": 0.5}, ["--max-step", "0.5"], {"max_step": 0.5}, ", max_step = 0.5"),
    ("certified", {"max_intervals": 0}, ["equilibria", "--certified", "--max-intervals", "0"],
     lambda s, p: kzrv.equilibria(s, certified=True, max_intervals=0),
     "kzrv_equilibria(sets, certified = TRUE, max_intervals = 0)"),
    ("certified", {"max_seconds": -1.0}, ["equilibria", "--certified", "--max-seconds", "-1"],
     lambda s, p: kzrv.equilibria(s, certified=True, max_seconds=-1.0),
     "kzrv_equilibria(sets, certified = TRUE, max_seconds = -1)"),
    scan_refusal(1, "method", ["--method", "refined"], {"method": "refined"}, 'method = "refined"'),
    scan_refusal(1, "sensitivities", ["--sensitivities"], {"sensitivities": True},
                 "sensitivities = TRUE"),
    scan_refusal(1, "tol", ["--tol", "1e-8"], {"tol": 1e-8}, "tol = 1e-8"),
    scan_refusal(1, "grid", ["--grid", "10"], {"grid": 10}, "grid = 10"),
    scan_refusal(0, "max_intervals", ["--max-intervals", "10"], {"max_intervals": 10},
                 "max_intervals = 10"),
    scan_refusal(0, "max_seconds", ["--max-seconds", "1"], {"max_seconds": 1.0}, "max_seconds = 1"),
]

R_REFUSALS = r"""
args <- commandArgs(trailingOnly = TRUE)
library(kzrv, lib.loc = args[1])
sets <- read.csv(args[2], stringsAsFactors = FALSE)
set <- as.numeric(sets[1, kzrv_quantities()])
for (e in args[-(1:2)]) {
  said <- tryCatch({ eval(parse(text = e)); "accepted" }, error = function(e) conditionMessage(e))
  cat(gsub("
", " ", said), "
", sep = "")
}
"""


def struct_words(struct, fields):
    """The library's words for a struct with these fields changed from its
    defaults (None: accepted), from the struct's problem function."""
    import ctypes
    from kzrv import _loading, _signatures
    fields = dict(fields)
    if struct == "options":
        lib, o = _loading.reentrant(), _signatures.Options()
        lib.kzrv_default_options(ctypes.byref(o))
        sens = fields.pop("sensitivities", 0)
        for k, v in fields.items():
            setattr(o, k, v)
        p = lib.kzrv_options_problem(ctypes.byref(o), sens)
    elif struct == "branch":
        lib, o = _loading.reentrant(), _signatures.BranchOptions()
        lib.kzrv_default_branch_options(ctypes.byref(o))
        a, b = fields.pop("start", -0.3), fields.pop("stop", 0.3)
        for k, v in fields.items():
            setattr(o, k, v)
        p = lib.kzrv_branch_options_problem(ctypes.byref(o), kzrv.PARAMETERS.index("mcb"), a, b)
    elif struct == "map":
        lib, o = _loading.reentrant(), _signatures.MapOptions()
        lib.kzrv_default_map_options(ctypes.byref(o))
        q2 = kzrv.PARAMETERS.index(fields.pop("quantity2", "mvb"))
        for k, v in fields.items():
            setattr(o, k, v)
        p = lib.kzrv_map_options_problem(ctypes.byref(o), kzrv.PARAMETERS.index("mcb"), -1.0, 3.0,
                                         q2, -2.0, 3.0)
    elif struct == "scan":
        p = _loading.reentrant().kzrv_scan_option_problem(fields["certified"],
                                                          fields["option"].encode())
    else:
        lib, o = _loading.certified(), _signatures.CertifiedOptions()
        lib.kzrv_certified_default_options(ctypes.byref(o))
        for k, v in fields.items():
            setattr(o, k, v)
        p = lib.kzrv_certified_options_problem(ctypes.byref(o))
    return None if p is None else p.decode()


def refusal_table(a, sets):
    """Each struct's refusals, through every surface, in the library's words."""
    # The certified scan's rows need a build with it (its options are asked
    # of it; the command line takes --certified only then).
    cases = [c for c in REFUSALS
             if a.certified or not (c[0] == "certified" or c[1].get("certified"))]
    first = [float(sets[q].iloc[0]) for q in kzrv.PARAMETERS]
    r_lines = r_said(a, R_REFUSALS, [c[4] for c in cases])
    errors = []
    for i, (struct, fields, cli, python, r_call) in enumerate(cases):
        words = struct_words(struct, fields)
        if words is None:
            errors.append("%s %s: the library accepts it" % (struct, fields))
            continue
        said = {}
        run = subprocess.run([a.kzrv, cli[0], a.sets] + cli[1:], capture_output=True, text=True)
        said["command line"] = None if run.returncode == 0 else run.stderr.strip()
        try:
            python(sets, first)
            said["Python"] = None
        except ValueError as e:
            said["Python"] = str(e)
        if r_lines is not None:
            said["R"] = None if r_lines[i] == "accepted" else r_lines[i]
        for surface, message in said.items():
            if message is None or words not in message:
                errors.append("%s %s: %s says %r, the library %r" % (struct, fields, surface, message, words))
        print("%-9s %-36s refused: %s" % (struct, fields, words))
    return errors


def compare(name, got_columns, got_rows, want_columns, want_rows, schema):
    errors = []
    if list(got_columns) != list(want_columns):
        errors.append("%s: columns %s, expected %s" % (name, list(got_columns), list(want_columns)))
        return errors
    if len(got_rows) != len(want_rows):
        errors.append("%s: %d rows, expected %d" % (name, len(got_rows), len(want_rows)))
        return errors
    kind_of = dict(schema)
    for i, (g, w) in enumerate(zip(got_rows, want_rows)):
        for c in want_columns:
            kind = kind_of.get(c, "text")
            a, b = normalise(g.get(c), kind), normalise(w.get(c), kind)
            if bits(a) != bits(b):
                errors.append("%s row %d column %s: %r, expected %r" % (name, i + 1, c, a, b))
    return errors


# The maps of the README's set through every surface: a closed fold curve
# with two cusps, and curves that stop at the edge of the valid region
# (cells there -1).  Each plane as (x, y, cells).
MAP_SET = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
MAP_PLANES = [(("maa", -3.0, 3.0), ("mcb", -3.0, 3.0), 24), (("svva", -1.0, 3.0), ("mcb", -3.0, 3.0), 16)]
MAP_TABLES = ["points", "cusps", "curves", "regions"]

R_MAPS = r"""
args <- commandArgs(trailingOnly = TRUE)
library(kzrv, lib.loc = args[1])
set <- as.numeric(strsplit(args[3], ",")[[1]])
for (k in seq(4, length(args), by = 7)) {
  a <- args[k:(k + 6)]
  m <- kzrv_map(set, list(a[2], as.numeric(a[3]), as.numeric(a[4])),
                list(a[5], as.numeric(a[6]), as.numeric(a[7])), cells = as.numeric(a[1]))
  for (t in c("points", "cusps", "curves", "regions")) {
    df <- m[[t]]
    for (name in names(df)) {
      v <- df[[name]]
      if (is.double(v)) df[[name]] <- ifelse(is.na(v), "NA", sprintf("%.17g", v))
    }
    utils::write.csv(df, file.path(args[2], sprintf("map%d_%s.csv", (k - 4) / 7, t)),
                     row.names = FALSE, quote = TRUE)
  }
}
"""


def map_table(a, schema):
    """The four tables of each plane's map, the command line's JSON Lines
    the reference, Python's and R's compared with them bit for bit."""
    errors = []
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "set.csv")
        with open(path, "w") as f:
            f.write("id," + ",".join(kzrv.PARAMETERS) + "\n")
            f.write("readme," + ",".join(repr(v) for v in MAP_SET) + "\n")
        if a.rscript:
            planes = []
            for x, y, cells in MAP_PLANES:
                planes += [str(cells), x[0], repr(x[1]), repr(x[2]), y[0], repr(y[1]), repr(y[2])]
            subprocess.run([a.rscript, "-e", R_MAPS, os.path.abspath(a.r_lib), d,
                            ",".join(repr(v) for v in MAP_SET)] + planes, check=True)
        for k, (x, y, cells) in enumerate(MAP_PLANES):
            py = kzrv.equilibrium_map(MAP_SET, x, y, cells=cells)
            for table in MAP_TABLES:
                fields = schema[("map_" + table, False)]
                columns = [f for f, _ in fields]
                cli = run_cli(a.kzrv, "map", path, ["--x", x[0], repr(x[1]), repr(x[2]), "--y", y[0],
                                                     repr(y[1]), repr(y[2]), "--cells", str(cells),
                                                     "--table", table])
                errors += compare("command line map %d %s (columns)" % (k, table),
                                  list(cli[0].keys()) if cli else ["id", "row"] + columns, cli,
                                  ["id", "row"] + columns, cli, fields)
                want = [{c: r[c] for c in columns} for r in cli]
                got = getattr(py, table)
                errors += compare("Python map %d %s" % (k, table), list(got._fields),
                                  frame_rows(got.to_frame()), columns, want, fields)
                if a.rscript:
                    with open(os.path.join(d, "map%d_%s.csv" % (k, table)), newline="") as f:
                        reader = csv.DictReader(f)
                        errors += compare("R map %d %s" % (k, table), reader.fieldnames or columns,
                                          list(reader), columns, want, fields)
                print("map %s x %s %s: %d rows" % (x[0], y[0], table, len(cli)))
    return errors


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--kzrv", required=True)
    p.add_argument("--rscript")
    p.add_argument("--r-lib")
    p.add_argument("--dask", action="store_true")
    p.add_argument("--certified", choices=("yes", "no"), default="no")
    p.add_argument("sets")
    a = p.parse_args()
    a.certified = a.certified == "yes"
    schema = kinds()
    errors = []
    # Round-trip parsing: pandas' default float parser is not correctly rounded.
    sets = pd.read_csv(a.sets, float_precision="round_trip")
    r_tables = run_r(a.rscript, a.r_lib, a.sets, a.certified) if a.rscript else None
    dsets = None
    if a.dask:
        import dask
        import dask.dataframe as dd
        import kzrv.dask as kd
        dask.config.set(scheduler="synchronous")
        dsets = dd.read_csv(a.sets, blocksize=400, float_precision="round_trip")
    errors += tolerance_table(a, sets, dsets)
    errors += refusal_table(a, sets)
    errors += views(a, sets, r_tables)
    errors += map_table(a, schema)
    for table, methods in CASES[:2] + (CASES[2:] if a.certified else []):
        for method in methods:
            sens = method == "refined"
            certified = table == "certified"
            fields = schema[(table, sens)]
            want_columns = CARRIED + [f for f, _ in fields]
            if certified:
                options, call_options = ["--certified"], {"certified": True}
                if method == "timed":
                    options += ["--max-seconds", str(TIME_LIMIT), "--max-intervals", str(WORK_LIMIT)]
                    call_options.update(max_seconds=TIME_LIMIT, max_intervals=WORK_LIMIT)
            else:
                options = ["--method", method] + (["--sensitivities"] if sens else [])
                call_options = {"method": method, "sensitivities": sens}
            cli = run_cli(a.kzrv, "solve" if table == "solve" else "equilibria", a.sets, options)
            cli_columns = list(cli[0].keys())
            errors += compare("command line %s %s (columns)" % (table, method), cli_columns, cli,
                              want_columns, cli, fields)
            call = kzrv.solve if table == "solve" else kzrv.equilibria
            py = call(sets, **call_options).to_frame()
            errors += compare("Python %s %s" % (table, method), list(py.columns), frame_rows(py),
                              want_columns, cli, fields)
            if r_tables is not None:
                columns, rows = r_tables[(table, method)]
                errors += compare("R %s %s" % (table, method), columns, rows, want_columns, cli,
                                  fields)
            if a.dask:
                dcall = kd.solve if table == "solve" else kd.equilibria
                got = dcall(dsets, **call_options).compute()
                errors += compare("Dask %s %s" % (table, method), list(got.columns),
                                  frame_rows(got), want_columns, cli, fields)
            if table != "solve":
                per_set = max(sum(1 for r in cli if r["row"] == j) for j in set(r["row"] for r in cli))
                if per_set < MOST_ROWS_OF_A_SET:
                    errors.append("%s %s: no set has %d rows" % (table, method, MOST_ROWS_OF_A_SET))
            words = sorted(set(str(r["kind" if certified else "status"]) for r in cli))
            print("%s %s: %d rows, %s %s" % (table, method, len(cli),
                                             "kinds" if certified else "statuses", words))
    for e in errors[:50]:
        print("MISMATCH", e)
    if errors:
        print("%d mismatches" % len(errors))
        sys.exit(1)
    print("every surface agrees")


if __name__ == "__main__":
    main()
