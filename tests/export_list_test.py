#!/usr/bin/env python3
"""The Python reader of the export lists against CMake's reading of them.

    export_list_test.py LIST NAMES [LIST NAMES ...]

For each export list, the names that scripts/export_list.py reads must be
the names CMake generated (exported_names.txt, routines then data), and
every routine must have a ctypes signature, given the library's own types.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import export_list  # noqa: E402

# The library's own types, as a host defines them.
NAMED = {
    "kzrv_scalar_fn": ctypes.CFUNCTYPE(ctypes.c_double, ctypes.POINTER(ctypes.c_double)),
    "kzrv_function": ctypes.CFUNCTYPE(ctypes.c_double, ctypes.c_double, ctypes.c_void_p),
    "kzrv_matrix_view*": ctypes.c_void_p,
    "kzrv_vector_view*": ctypes.c_void_p,
    "kzrv_handover*": ctypes.POINTER(ctypes.c_double * 5),
    "const kzrv_handover*": ctypes.POINTER(ctypes.c_double * 5),
    "kzrv_options*": ctypes.c_void_p,
    "const kzrv_options*": ctypes.c_void_p,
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


def main(args):
    failures = []
    for list_path, names_path in zip(args[0::2], args[1::2]):
        n, f = check(list_path, names_path)
        failures += f
        print("%s: %d symbols" % (list_path, n))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures or not args else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
