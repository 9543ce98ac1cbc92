"""Shared by the Python host tests: the library under test, the export list
and the reference tables.

KZRV_LIBRARY names the built library (CTest sets it); without it the
package's own search applies (the installed-tree run).
"""
import math
import os
import re
import shutil
import struct
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
REFERENCE = os.path.join(SOURCE, "tests", "reference")


# Position i of the default layout moves to REVERSED[i] (0-based).
REVERSED = list(range(13, -1, -1))


def permute(pset, to):
    """The set laid out so that default position i holds at to[i]."""
    out = [0.0] * 14
    for i, v in enumerate(pset):
        out[to[i]] = v
    return out


def bits(x):
    return struct.pack("<d", x)


def read_inc(name):
    """Rows of a generated .inc table: lists of numbers, or (kind, numbers)
    for rows that start with a quoted kind."""
    rows = []
    number = r"[-+]?(?:\d+\.?\d*(?:[eE][-+]?\d+)?|inf|nan)"
    with open(os.path.join(REFERENCE, name)) as f:
        for line in f:
            m = re.match(r'\s*\{\s*(?:"(\w+)",\s*)?(.*)\},\s*$', line)
            if not m:
                continue
            values = [float(v) for v in re.findall(number, m.group(2))]
            rows.append((m.group(1), values) if m.group(1) else values)
    return rows


def host_values(kind):
    return [v for k, v in read_inc("host_values.inc") if k == kind]


class FreshCopy:
    """A private copy of the library file: loading it maps a new instance
    whose module variables are at their load-time values."""

    def __init__(self, library):
        self.dir = tempfile.mkdtemp(prefix="kzrv-py-")
        self.path = os.path.join(self.dir, os.path.basename(library))
        shutil.copyfile(library, self.path)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class RandomSets:
    """The seeded valid parameter sets of tests/support/random_sets.hpp, the same
    doubles for the same seed (splitmix64, the top 53 bits of each draw)."""

    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def bits(self):
        self.state = (self.state + 0x9e3779b97f4a7c15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xbf58476d1ce4e5b9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94d049bb133111eb) & self.MASK
        return z ^ (z >> 31)

    def uniform(self, lo=0.0, hi=1.0):
        u = float(self.bits() >> 11) * 2.0 ** -53
        return lo + (hi - lo) * u

    def next(self):
        b = [[self.uniform(-1.0, 1.0) for _ in range(3)] for _ in range(3)]
        s = [[0.0] * 3 for _ in range(3)]
        for i in range(3):
            for j in range(3):
                total = 0.1 if i == j else 0.0
                for k in range(3):
                    total += b[i][k] * b[j][k]
                s[i][j] = total
        scale = s[1][1]
        s = [[e / scale for e in row] for row in s]
        s[1][1] = 1.0
        msa, mva = self.uniform(-1.0, 1.0), self.uniform(-1.0, 1.0)
        maa, mwa = self.uniform(-1.0, 1.0), self.uniform(-1.0, 1.0)
        mcb = self.uniform(-1.0, 1.0)
        kind = self.uniform(0.0, 1.0)
        if kind < 1.0 / 12.0:
            mvb = mcb
        elif kind < 1.0 / 12.0 + 1.0 / 6.0:
            mvb = mcb - self.uniform(0.05, 1.0)
            if mva > msa:
                mva, msa = msa, mva
            if mva == msa:
                mva = msa - 0.5
        else:
            mvb = self.uniform(-1.0, 1.0)
        mwb = self.uniform(-1.0, 1.5)
        svvb = self.uniform(0.2, 2.0)
        svwb = self.uniform(-0.9, 0.9) * math.sqrt(svvb)
        return [msa, mva, maa, mwa, s[0][0], s[0][1], s[0][2], s[1][2], s[2][2], mcb, mvb,
                mwb, svvb, svwb]

    def table(self, n):
        return [self.next() for _ in range(n)]


# msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
VALID = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]


def equilibrium_table():
    """(set, (x*, pr, pa, prior)) of the mpmath equilibrium table."""
    return [(r[:14], r[14:18]) for r in read_inc("equilibrium_table.inc")]


def c_types():
    """The ctypes type of each C type that the two headers use."""
    import ctypes
    from kzrv import _signatures as s
    pd, pi = ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_int32)
    return {
        "void": None, "double": ctypes.c_double, "int32_t": ctypes.c_int32,
        "int64_t": ctypes.c_int64, "double *": pd,
        "int64_t *": ctypes.POINTER(ctypes.c_int64), "int32_t *": pi, "char *": ctypes.c_char_p,
        "void *": ctypes.c_void_p, "kzrv_function": s.KZRV_FUNCTION,
        "kzrv_range_function": s.KZRV_RANGE_FUNCTION,
        "kzrv_handover *": ctypes.POINTER(s.Handover),
        "kzrv_options *": ctypes.POINTER(s.Options), "kzrv_scalar_fn": s.SCALAR_FN,
        "kzrv_rows *": ctypes.POINTER(s.Rows),
        "kzrv_certified_options *": ctypes.POINTER(s.CertifiedOptions),
        "kzrv_field *": ctypes.POINTER(s.Field),
        "kzrv_branch_options *": ctypes.POINTER(s.BranchOptions),
        "kzrv_map_options *": ctypes.POINTER(s.MapOptions),
        "kzrv_root_result *": ctypes.POINTER(s.RootResult),
        "kzrv_matrix_view *": ctypes.POINTER(s.MatrixView),
        "kzrv_vector_view *": ctypes.POINTER(s.VectorView),
    }


def _c_type(types, decl):
    """The ctypes type of a C declaration, with or without its name."""
    def plain(d):
        d = re.sub(r"\bconst\s+", "", d)
        return re.sub(r"\s*\*\s*", " *", " ".join(d.split())).strip()
    decl = plain(decl)
    return types[decl] if decl in types else types[plain(re.sub(r"\w+$", "", decl))]


def _signature(types, restype, args):
    args = args.strip()
    return (_c_type(types, restype),
            [] if args in ("", "void") else [_c_type(types, a) for a in args.split(",")])


def header_signatures(header):
    """{name: (restype, argtypes)} of every function declared in
    include/<header>, in ctypes types."""
    types = c_types()
    with open(os.path.join(SOURCE, "include", header)) as f:
        text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
    return {name: _signature(types, restype, args) for restype, name, args in
            re.findall(r"^([\w ]+?\**)\s*(\w+)\(([^)]*)\);", text, re.M)}


def list_signatures(symbols_list):
    """{name: (restype, argtypes)} of the routines of an export list whose
    lines give their types ("func <ret> <name>(<arg types>)"); lines
    without types are left out."""
    types = c_types()
    with open(os.path.join(SOURCE, symbols_list)) as f:
        found = [re.match(r"func\s+(.+?)\s*\b(\w+)\((.*)\)", line.strip()) for line in f]
    return {m.group(2): _signature(types, m.group(1), m.group(3)) for m in found if m}


def exported_functions(symbols_list):
    """The routines of an export list (export/ or libkzrv/symbols.list)."""
    with open(os.path.join(SOURCE, symbols_list)) as f:
        return {line.split("(")[0].split()[-1].lstrip("*") for line in f
                if line.startswith("func ")}


def library_fields(table, sensitivities=False):
    """The field names of one of libkzrv's tables, read from the library
    itself (kzrv_table_size, kzrv_table_field)."""
    import ctypes
    import kzrv
    from kzrv import _signatures as s
    raw = kzrv.Reentrant().raw
    names = []
    for i in range(raw.kzrv_table_size(table, int(sensitivities))):
        f = s.Field()
        assert raw.kzrv_table_field(table, i, ctypes.byref(f)) == 0
        names.append(f.name.decode())
    return names


def options_problem(sensitivities=False, **fields):
    """The words kzrv_options_problem gives for the defaults with `fields`
    changed (None when it accepts them)."""
    import ctypes
    import kzrv
    from kzrv import _signatures as s
    raw = kzrv.Reentrant().raw
    opt = s.Options()
    raw.kzrv_default_options(ctypes.byref(opt))
    for k, v in fields.items():
        setattr(opt, k, v)
    p = raw.kzrv_options_problem(ctypes.byref(opt), int(sensitivities))
    return None if p is None else p.decode()


def derivatives(result, d, j=None):
    """The 14 derivatives d_d<q> of a result with sensitivities (of row j)."""
    import kzrv
    got = [getattr(result, "%s_d%s" % (d, q)) for q in kzrv.PARAMETERS]
    return got if j is None else [g[j] for g in got]


def refined_table():
    """The mpmath rows of the refined method: (set, group, x, pr, pa,
    [dx, dpr, dpa] of 14 each) -- a set with several equilibria has a row
    for each."""
    with open(os.path.join(REFERENCE, "refined_table.inc")) as f:
        text = f.read()
    rows = []
    for m in re.finditer(r'\{\{([^}]*)\},\s*"([^"]*)",\s*([^,]+),\s*([^,]+),\s*([^,]+),\s*'
                         r'\{([^}]*)\}\}', text):
        pset = [float(v) for v in m.group(1).split(",")]
        d = [float(v) for v in m.group(6).split(",")]
        rows.append((pset, m.group(2), float(m.group(3)), float(m.group(4)),
                     float(m.group(5)), [d[0:14], d[14:28], d[28:42]]))
    return rows
