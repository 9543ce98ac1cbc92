#!/usr/bin/env python3
"""The Python reader of the export lists against CMake's reading of them.

    export_list_test.py LIST NAMES [LIST NAMES ...] [--bound-by HOST_FILE ...]

For each export list, the names that scripts/export_list.py reads must be
the names CMake generated (exported_names.txt, routines then data), and
every routine must have a ctypes signature, given the library's own types.
Each HOST_FILE (the R .C example, the Fortran module) binds routines by
name: every name it binds must be in one of the lists.
"""
import ctypes
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import export_list  # noqa: E402

# The library's own types, as a host defines them.
NAMED = {
    "kzrv_scalar_fn": ctypes.CFUNCTYPE(ctypes.c_double, ctypes.POINTER(ctypes.c_double)),
    "kzrv_function": ctypes.CFUNCTYPE(ctypes.c_double, ctypes.c_double, ctypes.c_void_p),
    "kzrv_range_function": ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int64, ctypes.c_int64),
    "kzrv_matrix_view*": ctypes.c_void_p,
    "kzrv_vector_view*": ctypes.c_void_p,
    "kzrv_branch_options*": ctypes.c_void_p,
    "const kzrv_branch_options*": ctypes.c_void_p,
    "kzrv_map_options*": ctypes.c_void_p,
    "const kzrv_map_options*": ctypes.c_void_p,
    "kzrv_handover*": ctypes.POINTER(ctypes.c_double * 5),
    "const kzrv_handover*": ctypes.POINTER(ctypes.c_double * 5),
    "kzrv_options*": ctypes.c_void_p,
    "const kzrv_options*": ctypes.c_void_p,
    "kzrv_field*": ctypes.c_void_p,
    "kzrv_root_result*": ctypes.c_void_p,
    "kzrv_rows*": ctypes.c_void_p,
}
DATA_TYPES = {"int32_t", "double", "double[14]"}


def check(list_path, names_path):
    failures = []
    symbols = export_list.read(list_path)
    read = [s.name for s in symbols if s.kind == "func"] + [s.name for s in symbols if s.kind == "data"]
    with open(names_path) as f:
        generated = f.read().split()
    if read != generated:
        failures.append("%s: the reader gives %s, CMake %s" % (list_path, read, generated))
    for s in symbols:
        if s.kind == "func":
            try:
                export_list.ctypes_signature(s, NAMED)
            except KeyError as e:
                failures.append("%s: %s" % (s.name, e))
        elif s.type not in DATA_TYPES:
            failures.append("%s: data of type %r" % (s.name, s.type))
    return len(symbols), failures


# How a host file names what it binds: R's .kzrv_c("name", ...),
# Fortran's routine("name") and address("prefix" // name), and any quoted
# name in the model routines' form (ending in two underscores), which the
# R example passes on through a variable.
BOUND = re.compile(r"""(?:\.kzrv_c|routine|address)\(["']([A-Za-z0-9_.]+)["']"""
                   r"""|["']([a-z][a-z0-9_]*[a-z0-9]__)["']""")


def check_bound(host_path, exported):
    with open(host_path) as f:
        names = {a or b for a, b in BOUND.findall(f.read())}
    missing = sorted(n for n in names
                     if n not in exported and not any(e.startswith(n) for e in exported))
    failures = ["%s binds %s, which no export list names" % (host_path, n) for n in missing]
    return len(names), failures


def main(args):
    failures = []
    hosts = []
    if "--bound-by" in args:
        i = args.index("--bound-by")
        args, hosts = args[:i], args[i + 1:]
    exported = set()
    for list_path, names_path in zip(args[0::2], args[1::2]):
        n, f = check(list_path, names_path)
        failures += f
        exported |= {s.name for s in export_list.read(list_path)}
        print("%s: %d symbols" % (list_path, n))
    for host in hosts:
        n, f = check_bound(host, exported)
        failures += f
        print("%s: binds %d names" % (host, n))
        if n == 0:
            failures.append("%s: no bound names found" % host)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures or not args else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
