"""kzrv map: its four tables in the schema's fields after the carried id
and the row, the cusp and the closed curve of the README's set, the region
grid (CSV and JSON alike), the notes for a plane without a fold and for a
set invalid at the base cell, and the refusals in the library's words."""
import json
import os

from branches import THREE, write_sets
from support import QUANTITIES

PLANE = ["--x", "mcb", "-1", "3", "--y", "mvb", "-2", "3"]
CLOSED = ["--x", "maa", "-3", "3", "--y", "mcb", "-3", "3"]


def records(ctx, path, *args):
    status, out, err = ctx.run("map", path, *args, "--format", "json")
    return status, [json.loads(line) for line in out.splitlines()], err


def map_tables(ctx):
    path = write_sets([[0.0] * 14, THREE], ids=["zero", "three"])
    try:
        for table in ("points", "cusps", "curves", "regions"):
            status, got, err = records(ctx, path, *PLANE, "--row", "2", "--table", table, "--cells", "8")
            names = ["id", "row"] + ctx.schema("map_" + table)
            ctx.check(status == 0 and err == "" and got and all(list(r) == names and r["id"] == "three"
                                                                   and r["row"] == 2 for r in got),
                      f"map --table {table}: the carried id, row 2, then the schema's fields")
        _, cusps, _ = records(ctx, path, *PLANE, "--row", "2", "--table", "cusps")
        ctx.check(len(cusps) == 1 and abs(cusps[0]["theta1"] - 1.0717) < 1e-4
                  and abs(cusps[0]["theta2"] - 1.2264) < 1e-4,
                  "map (mcb, mvb): one cusp, at about (1.0717, 1.2264)")
        _, curves, _ = records(ctx, path, *CLOSED, "--row", "2", "--table", "curves")
        _, closed_cusps, _ = records(ctx, path, *CLOSED, "--row", "2", "--table", "cusps")
        ctx.check(len(curves) == 1 and curves[0]["first_end"] == curves[0]["last_end"] == "closed"
                  and curves[0]["found"] == "interior_line" and len(closed_cusps) == 2,
                  "map (maa, mcb): one closed curve found from an interior line, two cusps on it")
        _, cells, _ = records(ctx, path, *PLANE, "--row", "2", "--table", "regions", "--cells", "20")
        status, csv_out, _ = ctx.run("map", path, *PLANE, "--row", "2", "--table", "regions", "--cells", "20")
        lines = csv_out.splitlines()
        ctx.check(status == 0 and len(cells) == 400 and len(lines) == 401
                  and [line.split(",")[-1] for line in lines[1:]] == [str(r["count"]) for r in cells]
                  and {r["count"] for r in cells} == {1, 3},
                  "map --table regions: 20 x 20 cells counting 1 or 3, CSV and JSON alike")
        status, out, err = ctx.run("map", path, "--x", "msa", "-0.01", "0.01", "--y", "mva", "-0.01", "0.01",
                                   "--row", "2", "--table", "curves")
        ctx.check(status == 0 and out.count("\n") == 1
                  and err == "kzrv: row 2 has no fold in the rectangle: one region, 1 equilibrium\n",
                  "map of a plane without a fold: no curves, one region, said on standard error")
        status, out, err = ctx.run("map", path, "--x", "svva", "-1", "-0.5", "--y", "mcb", "-3", "3", "--row", "2",
                                   "--table", "regions")
        ctx.check(status == 0 and out.count("\n") == 1 and "is an invalid set at svva = " in err
                  and "the map has no regions" in err,
                  "map of a rectangle where the set is invalid at the base cell: no regions, said")

        refusals = [
            (["--x", "mcb", "-1", "3", "--y", "mcb", "-2", "3"], "the two quantities must differ"),
            (["--x", "mcb", "1", "1", "--y", "mvb", "-2", "3"],
             "start and stop must differ and be finite, and so must stop - start"),
            (PLANE + ["--cells", "0"], "--cells: cells must be in 1..4000"),
            (PLANE + ["--max-step", "1"], "--max-step: max_step must be in (0, 0.25]"),
            (PLANE + ["--tol", "1e-3"], "--tol: tol must be in [1e-14, 1e-6]"),
            (PLANE + ["--lines", "65"], "--lines: lines must be in 0..64"),
            (["--x", "zz", "0", "1"] + PLANE[4:], "--x 'zz': not a quantity (the quantities: "
             + " ".join(QUANTITIES) + ")"),
            (["--x", "mcb", "0", "one"] + PLANE[4:], "--x 'one': not a number"),
            (PLANE[:4], "map: give --x and --y"),
            (PLANE + ["--table", "folds"], "--table 'folds': points, cusps, curves or regions"),
        ]
        for args, message in refusals:
            status, out, err = ctx.run("map", path, *args)
            ctx.check(status == 2 and out == "" and err == f"kzrv: {message}\n",
                      f"kzrv map {' '.join(args)}: status 2, '{message}'")
    finally:
        os.unlink(path)
    status, out, _ = ctx.run("help", "map")
    ctx.check(status == 0 and "--x NAME START STOP" in out and "--table points|cusps|curves|regions" in out,
              "kzrv help map")


def run_all(ctx):
    map_tables(ctx)
