"""kzrv branches and kzrv equilibria --certified: the tables, against the
library's own outputs bit for bit (through ctypes) and their structure; the
refusals; the certified items around the roots of a set with three."""
import ctypes
import json
import math
import os
import tempfile

from support import QUANTITIES, csv_text, rows

# Three equilibria at mcb = -0.5; as mcb moves to 1 two of them merge at a
# fold, the middle one and the third at another.
THREE = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]
RANGE = ["--quantity", "mcb", "--start", "-0.5", "--stop", "1"]

# Three simple roots, one just above 0 and one just below 1; the roots to
# the digits given (mpmath).
CERTIFIED_SET = [0.89923313306326591, -0.96207215680165703, -0.78548929292080993, -0.67118341190644015,
                 0.4262131213739791, -0.58541563562861887, -0.10871519153854174, 0.16924836428479631,
                 0.11333702945184335, 0.26400253537128537, 0.59888274213239456, -0.46438693436273981,
                 1.0058176437810424, 0.63547089219724329]
CERTIFIED_ROOTS = ["5.7475450e-9", "0.25372051263", "0.99999999999313"]


def write_sets(sets, ids=None):
    f = tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False)
    header = (["id"] if ids else []) + QUANTITIES
    f.write(csv_text(header, [([ids[i]] if ids else []) + [repr(v) for v in s] for i, s in enumerate(sets)]))
    f.close()
    return f.name


def library_branches(ctx, pset, quantity, start, stop):
    """kzrv_branches' points, folds and branches with the default options,
    as lists of rows, straight from libkzrv."""
    d, i, i64 = ctypes.c_double, ctypes.c_int32, ctypes.c_int64
    room = (8192, 64, 64)
    pv, pi = (d * (5 * room[0]))(), (i * (2 * room[0]))()
    fv, fi = (d * (2 * room[1]))(), (i * (2 * room[1]))()
    bv, bi = (d * (2 * room[2]))(), (i * (5 * room[2]))()
    counts = (i64 * 3)()
    f = ctx.lib.kzrv_branches
    f.restype = i
    code = f((d * 14)(*pset), None, i(QUANTITIES.index(quantity)), d(start), d(stop), None,
             i64(room[0]), pv, pi, i64(room[1]), fv, fi, i64(room[2]), bv, bi, counts)
    n, m, k = counts
    assert code == 0 and n <= room[0] and m <= room[1] and k <= room[2]
    status = ctx.lib.kzrv_branch_status_name
    origin = ctx.lib.kzrv_branch_origin_name
    status.restype = origin.restype = ctypes.c_char_p
    points = [[pv[5 * j + c] for c in range(5)] + [pi[2 * j], pi[2 * j + 1] != 0] for j in range(n)]
    folds = [[fv[2 * j], fv[2 * j + 1], fi[2 * j], fi[2 * j + 1]] for j in range(m)]
    branches = [[j, status(bi[5 * j]).decode(), origin(bi[5 * j + 1]).decode(), bv[2 * j], bv[2 * j + 1]]
                + [bi[5 * j + c] for c in (2, 3, 4)] for j in range(k)]
    return points, folds, branches


def same_value(mine, lib):
    """A cell as written (JSON gives 1.0 as 1) against the library's value,
    bit for bit."""
    if isinstance(lib, float):
        return isinstance(mine, (int, float)) and not isinstance(mine, bool) and repr(float(mine)) == repr(lib)
    return type(mine) is type(lib) and mine == lib


def branches_tables(ctx):
    path = write_sets([THREE, THREE], ids=["first", "second"])
    try:
        columns = {"points": ["id", "row", "mcb", "x", "pr", "pa", "dr_dx", "branch", "stable"],
                   "folds": ["id", "row", "mcb", "x", "branch", "next_branch"],
                   "branches": ["id", "row", "branch", "status", "found", "mcb_first", "mcb_end", "first_point",
                                "points", "previous"]}
        got = {}
        for table, names in columns.items():
            status, out, err = ctx.run("branches", path, *RANGE, "--row", "2", "--table", table, "--format", "json")
            records = [json.loads(line) for line in out.splitlines()]
            ctx.check(status == 0 and err == "" and records and all(list(r) == names for r in records)
                      and all(r["id"] == "second" and r["row"] == 2 for r in records),
                      f"branches --table {table}: the carried id, row 2, then its columns")
            got[table] = [[r[c] for c in names[2:]] for r in records]
        folds, branches = got["folds"], got["branches"]
        ctx.check(len(folds) == 2 and [b[1] for b in branches] == ["fold", "fold", "complete"]
                  and [b[-1] for b in branches] == [-1, 0, 1] and [b[0] for b in branches] == [0, 1, 2],
                  "branches of the three-equilibria set over mcb: 2 folds, branches 0..2 fold, fold, complete")
        points = got["points"]
        ctx.check(sum(b[-2] for b in branches) == len(points)
                  and all(points[b[-3]][-2] == b[0] for b in branches)
                  and all(p[-2] == f[3] and q[-2] == f[2] and p[:2] == f[:2] and q[:2] == f[:2]
                          for f in folds for p, q in [(points[branches[f[3]][-3]], points[branches[f[3]][-3] - 1])]),
                  "branches: each branch's points where it says; a fold is the first point of the next")
        status, csv_out, _ = ctx.run("branches", path, *RANGE, "--row", "2")
        ctx.check(status == 0 and [[float(r[c]) for c in ("mcb", "x")] for r in rows(csv_out)]
                  == [p[:2] for p in points], "branches: CSV and JSON give the same points")
        if ctx.lib is not None:
            want = library_branches(ctx, THREE, "mcb", -0.5, 1.0)
            for name, mine, lib in zip(("points", "folds", "branches"), (points, folds, branches), want):
                same = len(mine) == len(lib) and all(
                    len(a) == len(b) and all(same_value(u, v) for u, v in zip(a, b)) for a, b in zip(mine, lib))
                ctx.check(same, f"branches --table {name}: every number as libkzrv's kzrv_branches gives it")

        refusals = [
            (["--quantity", "zz", "--start", "0", "--stop", "1"], "--quantity 'zz': not a quantity (the quantities: "
             + " ".join(QUANTITIES) + ")"),
            (["--quantity", "mcb", "--start", "1", "--stop", "1"],
             "--start: start and stop must differ and be finite, and so must stop - start"),
            (["--quantity", "mcb", "--start", "0", "--stop", "inf"],
             "--start: start and stop must differ and be finite, and so must stop - start"),
            (RANGE + ["--max-step", "2"], "--max-step: max_step must be in (0, 1]"),
            (RANGE + ["--scans", "-1"], "--scans: scans must be in 0..64"),
            (RANGE + ["--tol", "1"], "--tol: tol must be in [1e-14, 1e-3]"),
            (RANGE + ["--table", "roots"], "--table 'roots': points, folds or branches"),
            (["--quantity", "mcb", "--start", "0"], "branches: give --quantity, --start and --stop"),
            (RANGE + ["--row", "3"], "--row 3: the input has 2 parameter sets"),
        ]
        for args, message in refusals:
            status, out, err = ctx.run("branches", path, *args)
            want_status = 1 if args[-2] == "--row" else 2
            ctx.check(status == want_status and out == "" and err == f"kzrv: {message}\n",
                      f"kzrv branches {' '.join(args)}: status {want_status}, '{message}'")
    finally:
        os.unlink(path)

    # A set invalid at --start: nothing written, its code and meaning.
    invalid = write_sets([THREE])
    try:
        target = invalid + ".out"
        status, out, err = ctx.run("branches", invalid, "--quantity", "svva", "--start", "-1", "--stop", "1",
                                   "-o", target)
        ctx.check(status == 1 and out == "" and not os.path.exists(target)
                  and err == "kzrv: row 1 is an invalid set at svva = -1: code -7, "
                             "party A's covariance matrix is not positive semidefinite\n",
                  "branches of a set invalid at --start: status 1, its code and meaning, no output file")
        status, out, err = ctx.run("branches", invalid, "--quantity", "svva", "--start", "-1", "--stop", "1")
        ctx.check(status == 1 and out == "", "branches of a set invalid at --start: nothing on standard output")
    finally:
        os.unlink(invalid)
    status, out, _ = ctx.run("help", "branches")
    ctx.check(status == 0 and "--quantity NAME" in out and "--table points|folds|branches" in out,
              "kzrv help branches")


def contains_to_its_digits(lower, upper, text):
    """The interval [lower, upper] meets the numbers that round to `text`."""
    mantissa = text.split("e")[0]
    digits = len(mantissa.split(".")[1]) if "." in mantissa else 0
    exponent = int(text.split("e")[1]) if "e" in text else 0
    half = 0.5 * 10.0 ** (exponent - digits)
    v = float(text)
    return lower <= v + half and upper >= v - half


def certified(ctx):
    path = write_sets([CERTIFIED_SET, [math.nan] + CERTIFIED_SET[1:]], ids=["three", "invalid"])
    try:
        status, out, err = ctx.run("equilibria", path, "--certified", "--format", "json")
        if status == 2 and "built without the certified scan" in err:
            print("skip equilibria --certified: this kzrv was built without libkzrv_certified (Arb)")
            return
        records = [json.loads(line) for line in out.splitlines()]
        names = ["id", "row", "items", "item", "x_lower", "x_upper", "kind", "sign_lower", "sign_upper", "code",
                 "meaning"]
        ctx.check(status == 0 and err == "" and all(list(r) == names for r in records),
                  "equilibria --certified: the carried id, then the certified table's columns")
        items = [r for r in records if r["id"] == "three"]
        ctx.check(len(items) == 3 and [r["item"] for r in items] == [1, 2, 3]
                  and all(r["items"] == 3 and r["kind"] == "simple" and r["code"] == 1 for r in items)
                  and all(contains_to_its_digits(r["x_lower"], r["x_upper"], v)
                          for r, v in zip(items, CERTIFIED_ROOTS)),
                  "equilibria --certified: three simple items, around " + ", ".join(CERTIFIED_ROOTS))
        bad = [r for r in records if r["id"] == "invalid"]
        ctx.check(len(bad) == 1 and bad[0]["items"] == 0 and bad[0]["item"] == 0 and bad[0]["x_lower"] is None
                  and bad[0]["x_upper"] is None and bad[0]["kind"] is None and bad[0]["sign_lower"] == 2 and bad[0]["sign_upper"] == 2
                  and bad[0]["code"] == -9
                  and bad[0]["meaning"] == "a value is not a finite number",
                  "equilibria --certified: an invalid set is one row, items 0, signs 2 (not known), its code and meaning")
        for args, message in [
            (["--method", "refined"], "--method: method does not apply to the certified scan"),
            (["--sensitivities"], "--sensitivities: sensitivities does not apply to the certified scan"),
            (["--max-seconds", "-1"], "--max-seconds: max_seconds must be a finite number >= 0 (0: no time limit)"),
            (["--max-intervals", "0"], "--max-intervals: max_intervals must be >= 1"),
            (["--max-evaluations", "0"], "--max-evaluations: max_evaluations must be >= 1"),
        ]:
            status, out, err = ctx.run("equilibria", path, "--certified", *args)
            ctx.check(status == 2 and out == "" and err == f"kzrv: {message}\n",
                      f"equilibria --certified {' '.join(args)}: status 2, '{message}'")
        status, out, err = ctx.run("equilibria", path, "--max-intervals", "10")
        ctx.check(status == 2 and err == "kzrv: --max-intervals: max_intervals applies to the certified scan only\n",
                  "equilibria --max-intervals without --certified: status 2")
    finally:
        os.unlink(path)


BATCH = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]


def spans_and_tolerances(ctx):
    """Ranges of any span and tolerances up to the loosest accepted: the
    folds found (msa folds near 17.98 and 14.53 for the first example set),
    no probability outside [0, 1], a start found at --tol 1e-3."""
    path = write_sets([BATCH])
    try:
        for to in ["1e6", "1e300"]:
            status, out, err = ctx.run("branches", path, "--quantity", "msa", "--start", "0", "--stop", to,
                                       "--table", "folds")
            folds = sorted(round(float(r["msa"]), 2) for r in rows(out))
            ctx.check(status == 0 and folds == [14.53, 17.98],
                      f"branches over msa 0..{to}: both folds ({folds})")
            status, out, _ = ctx.run("branches", path, "--quantity", "msa", "--start", "0", "--stop", to)
            ctx.check(status == 0 and all(0.0 <= float(r[p]) <= 1.0 for r in rows(out) for p in ("pr", "pa")),
                      f"branches over msa 0..{to}: every pr and pa in [0, 1]")
        status, out, err = ctx.run("branches", path, "--quantity", "msa", "--start", "0", "--stop", "1",
                                   "--tol", "1e-3")
        ctx.check(status == 0 and len(rows(out)) > 10 and err == "",
                  "branches --tol 1e-3: the equilibrium at msa = 0 found and followed")
    finally:
        os.unlink(path)


def select_follow(ctx):
    """solve --select follow: start columns carried, the fold columns added;
    a start set that is the set itself gives its equilibrium."""
    names = ["start_" + q for q in QUANTITIES]
    at = lambda mcb: THREE[:9] + [mcb] + THREE[10:]
    cells = lambda values: [repr(v) for v in values]
    status, out, _ = ctx.run("solve", "-", "--tol", "1e-12", stdin=csv_text(QUANTITIES, [cells(at(-0.01))]))
    x0 = float(rows(out)[0]["x"])
    text = csv_text(QUANTITIES + names + ["start_x"],
                    [cells(at(-0.01) + at(-0.01) + [x0]), cells(at(0.03) + at(0.01) + [0.5789])])
    status, out, err = ctx.run("solve", "-", "--select", "follow", "--tol", "1e-12", stdin=text)
    got = rows(out)
    ctx.check(status == 0 and err == "" and list(got[0])[-4:] == ["sign_change", "nan_at_0", "fold_t", "fold_x"]
              and abs(float(got[0]["x"]) - x0) < 1e-12 and got[0]["status"] == "root" and got[1]["status"] == "fold"
              and 0.0 < float(got[1]["fold_t"]) < 1.0,
              "solve --select follow: from the start columns, the fold's place in fold_t, fold_x")


def run_all(ctx):
    branches_tables(ctx)
    spans_and_tolerances(ctx)
    select_follow(ctx)
    certified(ctx)
