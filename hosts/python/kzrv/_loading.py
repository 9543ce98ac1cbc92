"""Finding and loading the libraries: lib_kZRV, libkzrv and the optional
libkzrv_certified.

Each library file is found from a path argument, else its environment
variable, else beside a given library file, else the copy this package
carries, else by the bare file name on the dynamic loader's search path.
libkzrv_certified is looked for beside libkzrv, and only when the
certified scan is asked for: the package works without it.
"""
import ctypes
import os
import sys
from typing import Any, Dict, Set, Tuple

from ._signatures import CERTIFIED, REENTRANT

LIBRARY_ENV = "KZRV_LIBRARY"
REENTRANT_ENV = "KZRV_REENTRANT_LIBRARY"
CERTIFIED_ENV = "KZRV_CERTIFIED_LIBRARY"
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def shared_library_file(stem: str) -> str:
    """The file name of the shared library `stem` on this platform."""
    if sys.platform == "win32":
        return stem + ".dll"
    if sys.platform == "darwin":
        return stem + ".dylib"
    return stem + ".so"


LIBRARY_FILE = shared_library_file("lib_kZRV")
REENTRANT_FILE = shared_library_file("libkzrv")
CERTIFIED_FILE = shared_library_file("libkzrv_certified")


class Unavailable(AttributeError):
    """A library that cannot be loaded, or a routine it does not export."""


def locate(path: Any, env: str, file: str, beside: Any = None) -> str:
    """The library file to load: `path` (a file, or a directory holding
    `file`), else $`env`, else `file` next to the library file `beside`,
    else the package's own copy, else the bare name."""
    if path is None:
        path = os.environ.get(env) or None
    if path is None and beside is not None and os.path.dirname(os.fspath(beside)):
        candidate = os.path.join(os.path.dirname(os.path.abspath(beside)), file)
        if os.path.exists(candidate):
            path = candidate
    if path is None and os.path.exists(os.path.join(PACKAGE_DIR, file)):
        path = os.path.join(PACKAGE_DIR, file)
    if path is None:
        return file
    path = os.fspath(path)
    if os.path.isdir(path):
        path = os.path.join(path, file)
    return str(path)


def find_library(path: Any = None) -> str:
    """The lib_kZRV file to load (see locate; $KZRV_LIBRARY)."""
    return locate(path, LIBRARY_ENV, LIBRARY_FILE)


def find_reentrant(path: Any = None, beside: Any = None) -> str:
    """The libkzrv file to load (see locate; $KZRV_REENTRANT_LIBRARY)."""
    return locate(path, REENTRANT_ENV, REENTRANT_FILE, beside)


def find_certified(path: Any = None, beside: Any = None) -> str:
    """The libkzrv_certified file to load (see locate; $KZRV_CERTIFIED_LIBRARY)."""
    return locate(path, CERTIFIED_ENV, CERTIFIED_FILE, beside)


def open_library(path: str) -> ctypes.CDLL:
    try:
        return ctypes.CDLL(path, mode=getattr(os, "RTLD_LOCAL", 0) | getattr(os, "RTLD_NOW", 0))
    except OSError as exc:
        raise Unavailable("cannot load %s: %s" % (path, exc)) from exc


def typed(cdll: ctypes.CDLL, table: Dict[str, Tuple[Any, Any]]) -> Set[str]:
    """Sets the types of every routine of `table` on `cdll`; returns the
    names it does not export."""
    missing: Set[str] = set()
    for name, (restype, argtypes) in table.items():
        try:
            fn = getattr(cdll, name)
        except AttributeError:
            missing.add(name)
            continue
        fn.restype, fn.argtypes = restype, argtypes
    return missing


class ReentrantBinding:
    """libkzrv's routines, typed, as attributes under their names; one that
    the file does not export raises Unavailable when looked up."""

    ROUTINES: Dict[str, Tuple[Any, Any]] = REENTRANT

    def __init__(self, path: str) -> None:
        self.path = path
        self.cdll = open_library(path)
        self.missing = typed(self.cdll, self.ROUTINES)
        for name in self.ROUTINES:
            if name not in self.missing:
                setattr(self, name, getattr(self.cdll, name))

    def __getattr__(self, name: str) -> Any:
        if name in self.ROUTINES:
            raise Unavailable("%s does not export %s" % (self.path, name))
        raise AttributeError(name)

    def address(self, name: str) -> int:
        """The address of routine `name`, for the C loops."""
        return int(ctypes.cast(getattr(self, name), ctypes.c_void_p).value or 0)


_bindings: Dict[str, ReentrantBinding] = {}


def reentrant(path: Any = None, beside: Any = None) -> "ReentrantBinding":
    """The libkzrv binding for the file find_reentrant gives, loaded once."""
    file = find_reentrant(path, beside)
    if file not in _bindings:
        _bindings[file] = ReentrantBinding(file)
    return _bindings[file]


class CertifiedBinding(ReentrantBinding):
    """libkzrv_certified's routines, typed, as attributes under their names."""

    ROUTINES = CERTIFIED


_certified: Dict[str, CertifiedBinding] = {}


def certified(path: Any = None) -> CertifiedBinding:
    """The libkzrv_certified binding (found beside libkzrv, see locate),
    loaded once; Unavailable, saying so, when the optional component is
    not installed."""
    file = find_certified(path, reentrant().path)
    if file not in _certified:
        try:
            _certified[file] = CertifiedBinding(file)
        except Unavailable as exc:
            raise Unavailable(
                "the certified scan needs libkzrv_certified, an optional component that is not "
                "installed (it is built with the libraries when Arb is found; %s names its "
                "file): %s" % (CERTIFIED_ENV, exc)) from exc
    return _certified[file]
