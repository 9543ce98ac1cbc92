#!/usr/bin/env python3
"""Regenerates the reference tables, or checks them against the committed ones.

    regenerate.py [--check] [--fast] [GENERATOR...]

Each generator (gen_<name>.py beside this script) is run with this
interpreter, which must have mpmath, into a scratch directory.  Without
--check the tables replace the committed ones; with --check they must equal
them byte for byte, and the differing rows are shown.  --fast runs only the
generators that take about a second (phid, kaiser, validate); the others take from
20 seconds (equilibria, tvnd) to a few minutes (bvn, bvnd, host_values).
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# generator: the tables it writes
GENERATORS = {
    "phid": ["phid_table.inc"],
    "kaiser": ["kaiser_table.inc"],
    "validate": ["validate_table.inc"],
    "tvnd": ["tvnd_table.inc"],
    "equilibria": ["equilibria_table.inc"],
    "joint_action": ["joint_action_table.inc"],
    "equilibrium": ["equilibrium_table.inc"],
    "nan_at_zero": ["nan_at_zero_table.inc"],
    "lower_end": ["lower_end_table.inc"],
    "underflow": ["underflow_table.inc"],
    "certified": ["certified_table.inc"],
    "bvn": ["bvn_table.inc"],
    "bvnd": ["bvnd_table.inc"],
    "host_values": ["host_values.inc"],
    "upper_partials": ["upper_partials_table.inc"],
    "refined": ["refined_table.inc"],
    "branches": ["branches_table.inc"],
    "exp_lanes": ["exp_lanes_table.inc"],
    "interval_enclosures": ["interval_exp_table.inc", "interval_phi_table.inc", "interval_bvn_table.inc"],
    "bivariate_rational": ["bivariate_rational_table.inc", "rational_model_table.inc"],
    "tails": ["tails_table.inc"],
}
FAST = ["phid", "kaiser", "validate"]


def main(args):
    check = "--check" in args
    names = [a for a in args if not a.startswith("--")]
    if not names:
        names = FAST if "--fast" in args else list(GENERATORS)
    unknown = [n for n in names if n not in GENERATORS]
    if unknown:
        print("unknown generators:", ", ".join(unknown), file=sys.stderr)
        return 2
    failed = []
    with tempfile.TemporaryDirectory(prefix="kzrv-reference-") as scratch:
        env = dict(os.environ, KZRV_REFERENCE_DIR=scratch)
        for name in names:
            start = time.time()
            run = subprocess.run([sys.executable, os.path.join(HERE, "gen_%s.py" % name)],
                                 cwd=HERE, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
            took = time.time() - start
            if run.returncode != 0:
                print("gen_%s.py failed:\n%s" % (name, run.stderr))
                failed.append(name)
                continue
            for table in GENERATORS[name]:
                made = os.path.join(scratch, table)
                committed = os.path.join(HERE, table)
                if not check:
                    shutil.copyfile(made, committed)
                    print("%-22s regenerated (%.1f s)" % (table, took))
                    continue
                with open(made) as f:
                    new = f.readlines()
                with open(committed) as f:
                    old = f.readlines()
                if new == old:
                    print("%-22s matches (%d lines, %.1f s)" % (table, len(old), took))
                else:
                    failed.append(table)
                    print("%-22s DIFFERS from the committed table:" % table)
                    sys.stdout.writelines(list(difflib.unified_diff(
                        old, new, "committed/" + table, "regenerated/" + table, n=0))[:40])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
