"""Running kzrv in the command-line tests, and recording their checks."""
import csv
import io
import os
import re
import subprocess
import sys

QUANTITIES = ["msa", "mva", "maa", "mwa", "svva", "svaa", "svwa",
              "sawa", "swwa", "mcb", "mvb", "mwb", "svvb", "svwb"]
INT_MAX = 2**31 - 1


class Context:
    def __init__(self, argv):
        self.kzrv, self.source, self.shim, self.peak_rss = argv[1:5]
        self.sanitized = "--sanitized" in argv[5:]
        self.fixtures = os.path.join(self.source, "tests", "cli", "fixtures")
        self.failures = []

    def fixture(self, name):
        return os.path.join(self.fixtures, name)

    def run(self, *args, stdin=None, env=None, binary=False, **kw):
        """(status, stdout, stderr) of kzrv ARGS; text unless binary."""
        full_env = dict(os.environ)
        if env:
            full_env.update(env)
        p = subprocess.run([self.kzrv, *map(str, args)], input=stdin, capture_output=True,
                           text=not binary, timeout=900, env=full_env, **kw)
        return p.returncode, p.stdout, p.stderr

    def shell(self, script, *args):
        """Runs kzrv under sh with redirections: "$K" is kzrv, "$@" the args."""
        p = subprocess.run(["sh", "-c", script, "sh", *map(str, args)], capture_output=True,
                           text=True, timeout=900, env=dict(os.environ, K=self.kzrv))
        return p.returncode, p.stdout, p.stderr

    def check(self, cond, what):
        print(("ok   " if cond else "FAIL ") + what)
        sys.stdout.flush()
        if not cond:
            self.failures.append(what)


def rows(text):
    return list(csv.DictReader(io.StringIO(text)))


def csv_text(header, records, line_end="\n"):
    out = io.StringIO()
    w = csv.writer(out, lineterminator=line_end)
    w.writerow(header)
    w.writerows(records)
    return out.getvalue()


def reference_sets(source, table="equilibrium_table.inc"):
    """An mpmath table: (14 values, x*, pr*, pa*, prior) per set."""
    out = []
    with open(os.path.join(source, "tests", "reference", table)) as f:
        for line in f:
            if line.lstrip().startswith("{"):
                v = [float(t) for t in line.replace("{", "").replace("}", "").split(",") if t.strip()]
                out.append((v[:14], v[14], v[15], v[16], v[17]))
    return out


def equilibria_reference(source):
    """Every equilibrium (x, pr, pa) of each set of the mpmath table."""
    out = []
    with open(os.path.join(source, "tests", "reference", "equilibria_table.inc")) as f:
        for line in f:
            if line.lstrip().startswith("{"):
                v = [float(t) for t in re.findall(r"-?\d+\.\d+(?:e-?\d+)?|-?\d+", line)]
                count = int(v[14])
                out.append([v[15 + 3 * i:18 + 3 * i] for i in range(count)])
    return out


def standard_lines(ctx):
    with open(ctx.fixture("standard.csv")) as f:
        return f.read().splitlines()


def repeated_input(ctx, n, rows_used=(1, 2, 3, 4, 6)):
    """The header of standard.csv and n rows cycling through some of its sets."""
    lines = standard_lines(ctx)
    body = [lines[i] for i in rows_used]
    return "\n".join([lines[0]] + [body[i % len(body)] for i in range(n)]) + "\n"


def refined_reference(source):
    """The mpmath table of equilibria with their sensitivities: per row
    (14 values, group, x, pr, pa, 42 sensitivities), one row a root."""
    path = os.path.join(source, "tests", "reference", "refined_table.inc")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        text = f.read()
    number = r"\s*([^,{}]+?)\s*"
    pattern = re.compile(r"\{\{([^}]*)\},\s*\"([^\"]*)\"," + number + "," + number + "," + number + r",\s*\{([^}]*)\}\}")
    out = []
    for m in pattern.finditer(text):
        values = [float(t) for t in m.group(1).split(",")]
        sens = [float(t) for t in m.group(6).split(",")]
        out.append((values, m.group(2), float(m.group(3)), float(m.group(4)), float(m.group(5)), sens))
    return out
