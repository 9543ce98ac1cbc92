"""The hook for libkzrv, the reentrant library with the threaded batch.

libkzrv is found like lib_kZRV: a path argument, else the environment
variable KZRV_REENTRANT_LIBRARY, else the file beside the loaded lib_kZRV,
else the dynamic loader's search path.  Its routines are bound in `bind`;
until this package knows their signatures, solve_threaded raises
Unavailable.
"""
import ctypes
import os
import sys

from ._library import Unavailable

REENTRANT_ENV = "KZRV_REENTRANT_LIBRARY"

if sys.platform == "win32":
    REENTRANT_FILE = "libkzrv.dll"
elif sys.platform == "darwin":
    REENTRANT_FILE = "libkzrv.dylib"
else:
    REENTRANT_FILE = "libkzrv.so"

# Exported name: (restype, argtypes) of the threaded batch and its helpers,
# after include/kzrv.h.
ROUTINES = {}


def find_reentrant(lib, path=None):
    if path is None:
        path = os.environ.get(REENTRANT_ENV) or None
    if path is None:
        beside = os.path.join(os.path.dirname(os.path.abspath(lib.path)), REENTRANT_FILE)
        path = beside if os.path.exists(beside) else REENTRANT_FILE
    path = os.fspath(path)
    if os.path.isdir(path):
        path = os.path.join(path, REENTRANT_FILE)
    return path


def bind(path):
    """The loaded libkzrv with its routines typed, or Unavailable."""
    if not ROUTINES:
        raise Unavailable("this kzrv package has no binding for libkzrv yet")
    try:
        cdll = ctypes.CDLL(path)
    except OSError as exc:
        raise Unavailable("libkzrv not loadable from %s: %s" % (path, exc)) from exc
    for name, (restype, argtypes) in ROUTINES.items():
        fn = getattr(cdll, name)
        fn.restype, fn.argtypes = restype, argtypes
    return cdll


def solve_threaded(lib, psets, tol, threads, path):
    bind(find_reentrant(lib, path))
    raise Unavailable("libkzrv's threaded batch is not bound yet")
