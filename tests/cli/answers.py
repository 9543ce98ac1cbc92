"""What kzrv computes: the equilibria against the mpmath tables, the
columns and formats of every subcommand, threads giving the same bytes."""
import json
import os

from support import (INT_MAX, QUANTITIES, csv_text, equilibria_reference, refined_reference, reference_sets,
                     repeated_input, rows)

SOLVE_HEADER = ("row,x,pr,pa,prior,residual,dr_dx,log_pa,log1m_pa,log_pr,log1m_pr,status,code,meaning,"
                "sign_change,nan_at_0")
EQUILIBRIA_HEADER = ("row,roots,root,x,pr,pa,prior,residual,dr_dx,log_pa,log1m_pa,log_pr,log1m_pr,status,"
                     "code,meaning,nan_at_0,roots_missed")


def solve_against_mpmath(ctx):
    # standard.csv: rows 1, 2, 4, 5, 7, 8 are reference sets 1 to 6; row 3
    # is invalid (code -6); row 6 is NaN at belief 0.
    reference = reference_sets(ctx.source)
    status, out, err = ctx.run("solve", ctx.fixture("standard.csv"))
    ctx.check(status == 0 and err == "", "solve standard.csv: status 0, nothing on stderr")
    ctx.check(out.splitlines()[0] == SOLVE_HEADER == ",".join(ctx.schema("solve")),
              "solve: header line, the library's schema")
    table = rows(out)
    ctx.check([r["row"] for r in table] == [str(i) for i in range(1, 9)], "solve: one line per set, numbered")
    worst = 0.0
    for row_no, (_, x, pr, pa, prior) in zip([1, 2, 4, 5, 7, 8], reference):
        r = table[row_no - 1]
        worst = max(worst, abs(float(r["x"]) - x))
        ctx.check(abs(float(r["x"]) - x) < 5e-7 and abs(float(r["pr"]) - pr) < 5e-7
                  and abs(float(r["pa"]) - pa) < 5e-7 and abs(float(r["prior"]) - prior) < 1e-15,
                  f"solve row {row_no}: agrees with mpmath")
        ctx.check(r["status"] == "root" and r["code"] == "1" and r["meaning"] == "admissible"
                  and r["sign_change"] == "true" and r["nan_at_0"] == "false" and "note" not in r
                  and abs(float(r["residual"])) < 1e-9, f"solve row {row_no}: a root, no note column")
    print(f"     largest |dx*| against mpmath: {worst:.3g}")
    bad = table[2]
    ctx.check(all(bad[k] == "" for k in ["x", "pr", "pa", "prior", "residual"])
              and bad["sign_change"] == bad["nan_at_0"] == "false"
              and bad["status"] == "invalid" and bad["code"] == "-6"
              and bad["meaning"] == "correlation of party B's v and w beyond +-1",
              "solve row 3: invalid set with its code and meaning, results missing")
    # Row 6 is NaN at belief 0: searched on [2^-1022, 1], its one equilibrium found.
    nan0, (only_root,) = table[5], equilibria_reference(ctx.source)[3]
    ctx.check(abs(float(nan0["x"]) - only_root[0]) < 5e-7 and nan0["nan_at_0"] == "true"
              and nan0["status"] == "root",
              "solve row 6: NaN at belief 0, the equilibrium of mpmath, flagged")

    # The mpmath table of such sets, under an id column.
    nan_sets = reference_sets(ctx.source, "nan_at_zero_table.inc")
    text = csv_text(["id"] + QUANTITIES, [[f"n{i}"] + v for i, (v, *_r) in enumerate(nan_sets)])
    status, nan_out, _ = ctx.run("solve", "-", stdin=text)
    got = rows(nan_out)
    ctx.check(status == 0 and len(got) == len(nan_sets) and all(
        r["id"] == f"n{i}" and r["nan_at_0"] == "true" and r["status"] == "root"
        and abs(float(r["x"]) - x) < 5e-7 and abs(float(r["pr"]) - pr) < 5e-7 and abs(float(r["pa"]) - pa) < 5e-7
        for i, (r, (_, x, pr, pa, _p)) in enumerate(zip(got, nan_sets))),
        f"solve of the {len(nan_sets)} NaN-at-0 sets of the mpmath table: each root found")

    # Shuffled columns, CRLF, spaces, a comment and a blank line: the same answers.
    _, perm, _ = ctx.run("solve", ctx.fixture("permuted.csv"))
    ctx.check(perm == out, "solve permuted.csv: same output as standard.csv")
    with open(ctx.fixture("standard.csv")) as f:
        text = f.read()
    ctx.check(ctx.run("solve", "-", stdin=text)[1] == out, "solve -: reads standard input")
    ctx.check(ctx.run("solve", stdin=text)[1] == out, "solve without FILE: reads standard input (a pipe)")

    status, loose, _ = ctx.run("solve", ctx.fixture("standard.csv"), "--tol", "1e-4")
    ctx.check(status == 0 and all(abs(float(a["x"]) - float(b["x"])) < 2e-4
                                  for a, b in zip(rows(loose), table) if a["x"] and b["x"]),
              "solve --tol 1e-4: x within the looser tolerance")

    status, example, _ = ctx.run("solve", "--example")
    _, from_file, _ = ctx.run("solve", os.path.join(ctx.source, "examples", "batch.csv"))
    ctx.check(status == 0 and example == from_file and len(rows(example)) >= 3,
              "solve --example: the built-in batch, same as examples/batch.csv")


def equilibria_against_mpmath(ctx):
    reference = equilibria_reference(ctx.source)
    status, out, err = ctx.run("equilibria", ctx.fixture("equilibria.csv"))
    ctx.check(status == 0 and err == "" and out.splitlines()[0] == EQUILIBRIA_HEADER
              == ",".join(ctx.schema("equilibria")), "equilibria: status 0, header line, the library's schema")
    found = {}
    for r in rows(out):
        found.setdefault(int(r["row"]), []).append(r)
    for row_no, ref in zip([1, 2, 4, 5], reference):
        got = found.get(row_no, [])
        ctx.check(len(got) == len(ref) and [g["root"] for g in got] == [str(i + 1) for i in range(len(ref))]
                  and all(g["roots"] == str(len(ref)) and g["status"] == "root" for g in got),
                  f"equilibria row {row_no}: {len(ref)} root(s), numbered, counted")
        for g, (x, pr, pa) in zip(got, ref):
            ctx.check(abs(float(g["x"]) - x) < 5e-7 and abs(float(g["pr"]) - pr) < 5e-7
                      and abs(float(g["pa"]) - pa) < 5e-7 and abs(float(g["residual"])) < 1e-9,
                      f"equilibria row {row_no} root {g['root']}: agrees with mpmath")
    ctx.check(len(found.get(3, [])) == 1 and found[3][0]["x"] == "" and found[3][0]["code"] == "-6"
              and found[3][0]["roots"] == found[3][0]["root"] == "0" and found[3][0]["status"] == "invalid"
              and found[3][0]["meaning"] == "correlation of party B's v and w beyond +-1",
              "equilibria row 3: invalid set, one row with roots 0, its status, code and meaning")
    ctx.check(found[5][0]["nan_at_0"] == "true" and found[1][0]["nan_at_0"] == "false",
              "equilibria row 5: NaN at belief 0 flagged")
    status, out, _ = ctx.run("equilibria", ctx.fixture("equilibria.csv"), "--row", "4", "--grid", "2")
    ctx.check(status == 0 and [r["row"] for r in rows(out)] == ["4"], "equilibria --row 4 --grid 2: one root of three")
    status, out, _ = ctx.run("equilibria", ctx.fixture("equilibria.csv"), "--row", "4")
    ctx.check(status == 0 and len(rows(out)) == 3, "equilibria --row 4: three roots")
    status, o, e = ctx.run("equilibria", ctx.fixture("equilibria.csv"), "--row", "6")
    ctx.check(status == 1 and o == "" and "--row 6: the input has 5 parameter sets" in e,
              "equilibria --row beyond the input: error naming the count")


def check_and_residual(ctx):
    status, out, _ = ctx.run("check", ctx.fixture("permuted.csv"))
    table = rows(out)
    ctx.check(status == 0 and [(r["row"], r["code"]) for r in table]
              == [(str(i), "-6" if i == 3 else "1") for i in range(1, 9)], "check permuted.csv: codes per set")
    ctx.check(table[2]["meaning"] == "correlation of party B's v and w beyond +-1"
              and table[0]["meaning"] == "admissible", "check: meanings from the library")

    status, out, _ = ctx.run("residual", ctx.fixture("standard.csv"), "--points", "5")
    grid = rows(out)
    ctx.check(status == 0 and [g["x"] for g in grid] == ["0", "0.25", "0.5", "0.75", "1"], "residual: 5 beliefs")
    ctx.check(float(grid[0]["residual"]) < 0 < float(grid[-1]["residual"]), "residual: r(0) < 0 < r(1) for set 1")
    status, out, _ = ctx.run("residual", ctx.fixture("permuted.csv"), "--row", "6", "--points", "3")
    ctx.check(status == 0 and rows(out)[0]["residual"] == "" and rows(out)[0]["pa"] == "0",
              "residual --row 6: the NaN at belief 0 is a missing value (empty), pa 0")
    status, out, err = ctx.run("residual", ctx.fixture("standard.csv"), "--row", "3")
    ctx.check(status == 1 and out == "" and "row 3 is an invalid set: code -6, correlation of party B's v and w"
              in err, "residual of an invalid set: refused with its code and meaning")
    status, out, _ = ctx.run("residual", ctx.fixture("standard.csv"), "--method", "refined", "--points", "2")
    grid = rows(out)
    ctx.check(status == 0 and list(grid[0])[-6:] == ["row", "x", "residual", "pr", "pa", "dr_dx"]
              and all(g["row"] == "1" for g in grid) and float(grid[1]["dr_dx"]) > 0,
              "residual --method refined: the row, then x, r, pr, pa and dr/dx")
    status, o, e = ctx.run("residual", ctx.fixture("standard.csv"), "--row", "9")
    ctx.check(status == 1 and o == "" and "--row 9: the input has 8 parameter sets" in e,
              "residual --row beyond the input: error")


def json_lines(ctx):
    # Every subcommand's JSON read back by Python's json: numbers as
    # numbers, null where the CSV is empty, booleans, the same values.
    for command, extra in [("solve", []), ("check", []), ("equilibria", []), ("residual", ["--row", "6"])]:
        name = "equilibria.csv" if command == "equilibria" else "standard.csv"
        status, text, _ = ctx.run(command, ctx.fixture(name), "--format", "json", *extra)
        try:
            objects = [json.loads(line) for line in text.splitlines()]
            parsed = True
        except ValueError:
            parsed = False
        ctx.check(status == 0 and parsed and len(objects) > 0 and all(isinstance(o, dict) for o in objects),
                  f"{command} --format json: one JSON object a line")
        if not parsed:
            continue
        _, csv_out, _ = ctx.run(command, ctx.fixture(name), *extra)
        table = rows(csv_out)
        if command == "solve":
            same = all(o["row"] == int(r["row"]) and (o["x"] is None if r["x"] == "" else o["x"] == float(r["x"]))
                       and o["status"] == r["status"] and o["code"] == int(r["code"]) for o, r in zip(objects, table))
            ctx.check(same and list(objects[0]) == ctx.schema("solve") and objects[2]["x"] is None
                      and objects[0]["sign_change"] is True
                      and objects[5]["nan_at_0"] is True and isinstance(objects[0]["pr"], float),
                      "solve json: the CSV's values, null for missing, true/false")
        elif command == "equilibria":
            ctx.check([o["row"] for o in objects] == [1, 2, 2, 3, 4, 4, 4, 5]
                      and [o["roots"] for o in objects] == [1, 2, 2, 0, 3, 3, 3, 1]
                      and list(objects[0]) == ctx.schema("equilibria")
                      and objects[3]["x"] is None and objects[3]["code"] == -6 and objects[3]["root"] == 0
                      and objects[6]["x"] == float([r for r in table if r["row"] == "4"][2]["x"])
                      and objects[7]["nan_at_0"] is True and objects[0]["roots_missed"] is False,
                      "equilibria json: one object a root, the schema's keys, the CSV's values")
        elif command == "residual":
            ctx.check(objects[0]["residual"] is None and objects[0]["x"] == 0 and objects[-1]["x"] == 1,
                      "residual json: null for the NaN at belief 0")
        else:
            ctx.check([o["code"] for o in objects] == [int(r["code"]) for r in table]
                      and list(objects[0]) == ctx.schema("check"), "check json: the codes, the schema's keys")


def json_text(ctx):
    # Carried text in JSON: UTF-8 kept, a byte that is not UTF-8 read as
    # Latin-1, control characters escaped; Python's json reads it back.
    with open(ctx.fixture("standard.csv"), "rb") as f:
        header, first = f.read().splitlines()[:2]
    names = ["caf\u00e9".encode(), b"caf\xe9", b"tab\there", b"nul\x00bell\x07", "\u6f22\U0001F600".encode()]
    text = b"name," + header + b"\n" + b"".join(b'"' + n + b'",' + first + b"\n" for n in names)
    status, out, _ = ctx.run("check", "-", "--format", "json", stdin=text, binary=True)
    try:
        got = [json.loads(line)["name"] for line in out.decode("utf-8").splitlines()]
    except ValueError:
        got = None
    ctx.check(status == 0 and got == ["caf\u00e9", "caf\u00e9", "tab\there", "nul\x00bell\x07", "\u6f22\U0001F600"],
              "json: carried text as UTF-8, other bytes as Latin-1, control characters escaped")


def threads_identity(ctx):
    # Several blocks (64, 128, 256, ... rows): byte for byte the output of one thread.
    big = repeated_input(ctx, 1500)
    small = repeated_input(ctx, 200)
    for command, text, extra in [("solve", big, []), ("check", big, []), ("equilibria", small, ["--grid", "60"])]:
        for fmt in ["csv", "json"]:
            status, one, _ = ctx.run(command, "-", "--threads", "1", "--format", fmt, *extra, stdin=text)
            same = status == 0 and len(one) > 0
            for threads in ["2", "5", "0", str(INT_MAX)]:
                s, out, _ = ctx.run(command, "-", "--threads", threads, "--format", fmt, *extra, stdin=text)
                same = same and s == 0 and out == one
            ctx.check(same, f"{command} --format {fmt} --threads 2, 5, 0, INT_MAX: the bytes of one thread")


def agrees(x, pr, pa, sens, ref):
    """The refined method's output against a row of the mpmath table.  Below
    pa = 1e-3 the joint probabilities' absolute error (1e-23 or so in the
    tails) weighs as 1 / pa in the posterior, and the bounds widen so."""
    _, _, rx, rpr, rpa, rsens = ref
    small = 1.0 / rpa if rpa < 1e-3 else 0.0
    bound_x = 1e-12 + 1e-15 * small
    bound_d = 1e-7 + 1e-20 * small
    return (abs(x - rx) <= bound_x and abs(pr - rpr) <= bound_x and abs(pa - rpa) <= 1e-13 + 1e-12 * rpa
            and all(abs(a - b) <= bound_d * max(1.0, abs(b)) for a, b in zip(sens, rsens)))


def refined(ctx):
    std = ctx.fixture("standard.csv")
    for command in ["solve", "equilibria"]:
        status, o, e = ctx.run(command, std, "--sensitivities")
        ctx.check(status == 2 and o == "" and e == f"kzrv: --sensitivities: {ctx.options_problem(sensitivities=1)}\n"
                  and "sensitivities need the refined method" in e,
                  f"{command} --sensitivities alone: the library's refusal")
    status, out, err = ctx.run("solve", std, "--method", "refined")
    reference = refined_reference(ctx.source)
    if status != 0 or reference is None:
        ctx.check(status == 1 and out == "" and "refined" in err and err.count("\n") == 1,
                  f"solve --method refined without it in libkzrv: a plain error ({err.strip()})")
        return
    names = [f"{p}{q}" for p in ("dx_d", "dpr_d", "dpa_d") for q in QUANTITIES]
    # Every root of the table's sets, with its sensitivities, by the scan;
    # the sets of one root by solve as well.
    sets = []
    for row in reference:
        if not sets or sets[-1][0] != row[0]:
            sets.append((row[0], []))
        sets[-1][1].append(row)
    text = csv_text(["id"] + QUANTITIES, [[f"s{i}"] + v for i, (v, _r) in enumerate(sets)])
    status, out, _ = ctx.run("equilibria", "-", "--method", "refined", "--sensitivities", "--tol", "1e-14", stdin=text)
    found = {}
    for r in rows(out):
        found.setdefault(r["id"], []).append(r)
    ctx.check(status == 0 and out.splitlines()[0].split(",")[-42:] == names,
              "equilibria --method refined --sensitivities: 42 columns d<x|pr|pa>_d<quantity>")
    worst_x = worst_s = 0.0
    for i, (_, roots) in enumerate(sets):
        got = found.get(f"s{i}", [])
        ok = len(got) == len(roots)
        for g, ref in zip(got, roots):
            d = [float(g[n]) if g[n] else float("nan") for n in names]
            worst_x = max(worst_x, abs(float(g["x"]) - ref[2]))
            worst_s = max([worst_s] + [abs(a - b) / max(1.0, abs(b)) for a, b in zip(d, ref[5])])
            ok = ok and agrees(float(g["x"]), float(g["pr"]), float(g["pa"]), d, ref)
        ctx.check(ok, f"equilibria --method refined, set {i} ({roots[0][1]}): {len(roots)} root(s) and their "
                      f"sensitivities agree with mpmath")
    print(f"     refined against mpmath: largest |dx*| {worst_x:.3g}, largest sensitivity error {worst_s:.3g}")
    single = [i for i, (_, roots) in enumerate(sets) if len(roots) == 1]
    status, out, _ = ctx.run("solve", "-", "--method", "refined", "--sensitivities", "--tol", "1e-14",
                             "--format", "json", stdin=text)
    objects = [json.loads(line) for line in out.splitlines()] if status == 0 else []
    ok = status == 0 and len(objects) == len(sets)
    for i in single:
        o = objects[i] if ok else {}
        ok = ok and o["status"] == "root" and agrees(o["x"], o["pr"], o["pa"], [o[n] for n in names], sets[i][1][0])
    ctx.check(ok, f"solve --method refined --sensitivities --format json: the {len(single)} sets of one root agree "
                  f"with mpmath")
    for command, extra in [("solve", []), ("equilibria", ["--grid", "60"])]:
        args = [command, "-", "--method", "refined", "--sensitivities", *extra]
        big = repeated_input(ctx, 1500 if command == "solve" else 200)
        one = ctx.run(*args, "--threads", "1", stdin=big)
        many = [ctx.run(*args, "--threads", t, stdin=big) for t in ["3", str(INT_MAX)]]
        ctx.check(one[0] == 0 and all(m == one for m in many),
                  f"{command} --method refined --sensitivities --threads 3, INT_MAX: the bytes of one thread")


def run_all(ctx):
    solve_against_mpmath(ctx)
    equilibria_against_mpmath(ctx)
    check_and_residual(ctx)
    json_lines(ctx)
    json_text(ctx)
    threads_identity(ctx)
    refined(ctx)
