"""Running kzrv in the command-line tests, and recording their checks."""
import ctypes
import csv
import io
import os
import re
import subprocess
import sys

QUANTITIES = ["msa", "mva", "maa", "mwa", "svva", "svaa", "svwa",
              "sawa", "swwa", "mcb", "mvb", "mwb", "svvb", "svwb"]
INT_MAX = 2**31 - 1


# What the library says, for a build whose libkzrv Python cannot load (the
# sanitizers' runtime must come first): the schema of include/kzrv.h and the
# words of kzrv_options_problem.
SCHEMA = {
    "solve": ["row", "x", "pr", "pa", "prior", "residual", "dr_dx", "log_pa", "log1m_pa", "log_pr", "log1m_pr",
              "status", "code", "meaning", "sign_change", "nan_at_0"],
    "equilibria": ["row", "roots", "root", "x", "pr", "pa", "prior", "residual", "dr_dx", "log_pa", "log1m_pa",
                   "log_pr", "log1m_pr", "status", "code", "meaning", "nan_at_0", "roots_missed"],
    "check": ["row", "code", "meaning"],
    "map_points": ["curve", "theta1", "theta2", "x", "dr_dtheta1", "dr_dtheta2", "d2r_dx2"],
    "map_cusps": ["curve", "theta1", "theta2", "x"],
    "map_curves": ["curve", "first_end", "last_end", "found", "seed_theta1", "seed_theta2", "first_point",
                   "points"],
    "map_regions": ["theta1", "theta2", "count"],
}
TABLES = {"solve": 0, "equilibria": 1, "check": 2, "map_points": 4, "map_cusps": 5, "map_curves": 6,
          "map_regions": 7}


class Field(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("kind", ctypes.c_int32), ("source", ctypes.c_int32),
                ("index", ctypes.c_int32)]


class Options(ctypes.Structure):
    _fields_ = [("size", ctypes.c_int64), ("tol", ctypes.c_double), ("threads", ctypes.c_int32),
                ("method", ctypes.c_int32), ("grid", ctypes.c_int64)]


class Context:
    def __init__(self, argv):
        self.kzrv, self.source, self.shim, self.peak_rss, libkzrv = argv[1:6]
        self.sanitized = "--sanitized" in argv[6:]
        self.fixtures = os.path.join(self.source, "tests", "cli", "fixtures")
        self.failures = []
        self.lib = None
        if not self.sanitized:
            self.lib = ctypes.CDLL(libkzrv)
            self.lib.kzrv_options_problem.restype = ctypes.c_char_p
            self.lib.kzrv_table_field.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(Field)]

    def schema(self, table, sensitivities=False):
        """The field names of a table, from libkzrv (or its documented form)."""
        if self.lib is None:
            return list(SCHEMA[table]) + ([f"{p}{q}" for p in ("dx_d", "dpr_d", "dpa_d") for q in QUANTITIES]
                                          if sensitivities else [])
        names = []
        for i in range(self.lib.kzrv_table_size(TABLES[table], int(sensitivities))):
            f = Field()
            self.lib.kzrv_table_field(TABLES[table], i, ctypes.byref(f))
            names.append(f.name.decode())
        return names

    def options_problem(self, tol=1e-10, threads=0, method=0, grid=1000, sensitivities=0):
        """kzrv_options_problem's words for these options, or None."""
        if self.lib is None:
            if not (tol == tol and abs(tol) != float("inf") and tol >= 0):
                return "tol must be a finite number >= 0"
            if threads < 0:
                return "threads must be >= 0"
            if method not in (0, 1):
                return "method must be legacy or refined"
            if grid < 1:
                return "grid must be >= 1"
            return "sensitivities need the refined method" if sensitivities and method != 1 else None
        o = Options(ctypes.sizeof(Options), tol, threads, method, grid)
        words = self.lib.kzrv_options_problem(ctypes.byref(o), sensitivities)
        return None if words is None else words.decode()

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
