#!/usr/bin/env python3
"""The export lists (export/symbols.list, libkzrv/symbols.list) for Python.

One symbol a line, with its C type as the library's header declares it
(the format cmake/ExportList.cmake reads):

    func <return type> <name>(<argument types>)
    data <type> <name> [as <name in the header>]

read(path) gives the symbols in list order; ctypes_signature(symbol, named)
turns a routine's types into (restype, argtypes) for ctypes, with the
library's own types (callbacks, views, structures) supplied in named.

    export_list.py LIST...     prints each list's routines and data, and
                               fails on a line it cannot read
"""
import ctypes
import re
import sys
from typing import NamedTuple

_NAME = r"[A-Za-z_][A-Za-z0-9_]*"
_FUNC = re.compile(r"^func\s+(.*[\s*])(%s)\s*\((.*)\)$" % _NAME)
_DATA = re.compile(r"^data\s+(.*[\s*])([A-Za-z_][A-Za-z0-9_.]*)$")
_AS = re.compile(r"^(.*\S)\s+as\s+(%s)$" % _NAME)


class Symbol(NamedTuple):
    kind: str            # "func" or "data"
    type: str            # return type of a routine, type of a data symbol
    name: str            # the exported name
    args: tuple = ()     # argument types of a routine
    c_name: str = ""     # the header's name (differs for a dotted data name)


def _spell(t):
    """One spelling per type: "const double *" and "const double*" alike."""
    return re.sub(r"\s*\*", "*", " ".join(t.split()))


def read(path):
    symbols = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = _FUNC.match(line)
            if m:
                args = m.group(3).strip()
                args = () if args in ("", "void") else tuple(_spell(a) for a in args.split(","))
                symbols.append(Symbol("func", _spell(m.group(1)), m.group(2), args, m.group(2)))
                continue
            c_name = None
            m = _AS.match(line)
            if m and line.startswith("data"):
                line, c_name = m.group(1), m.group(2)
            m = _DATA.match(line)
            if m and (c_name or re.fullmatch(_NAME, m.group(2))):
                symbols.append(Symbol("data", _spell(m.group(1)), m.group(2), (),
                                      c_name or m.group(2)))
                continue
            raise ValueError("%s:%d: cannot read %r" % (path, number, line))
    return symbols


def routines(path):
    return [s for s in read(path) if s.kind == "func"]


def data(path):
    return [s for s in read(path) if s.kind == "data"]


# The C types of the lists that ctypes knows by itself.
CTYPES = {
    "void": None,
    "double": ctypes.c_double,
    "int32_t": ctypes.c_int32,
    "int64_t": ctypes.c_int64,
    "double*": ctypes.POINTER(ctypes.c_double),
    "const double*": ctypes.POINTER(ctypes.c_double),
    "int32_t*": ctypes.POINTER(ctypes.c_int32),
    "int64_t*": ctypes.POINTER(ctypes.c_int64),
    "const int32_t*": ctypes.POINTER(ctypes.c_int32),
    "int64_t*": ctypes.POINTER(ctypes.c_int64),
    "const char*": ctypes.c_char_p,
    "void*": ctypes.c_void_p,
}


def ctype(spelling, named=None):
    """The ctypes type of a C type of the lists; named supplies the others."""
    spelling = _spell(spelling)
    if named and spelling in named:
        return named[spelling]
    if spelling in CTYPES:
        return CTYPES[spelling]
    raise KeyError("no ctypes type for %r: pass it in named" % spelling)


def ctypes_signature(symbol, named=None):
    """(restype, argtypes) of a routine."""
    return ctype(symbol.type, named), [ctype(a, named) for a in symbol.args]


def main(paths):
    for path in paths:
        symbols = read(path)
        for s in symbols:
            if s.kind == "func":
                print("func %s %s(%s)" % (s.type, s.name, ", ".join(s.args) or "void"))
            else:
                print("data %s %s" % (s.type, s.name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
