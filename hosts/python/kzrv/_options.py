"""The options of a solve or a scan, checked by the library's own policy
(kzrv_options_problem): every surface refuses what it refuses, in its words."""
import ctypes
from typing import Any

from . import _inputs
from ._inputs import INT32, INT64
from ._loading import reentrant
from ._names import METHODS, SELECTIONS
from ._signatures import Options

_lib = reentrant()


def _named(value: Any, argument: str, names: Any) -> int:
    """The number of a name the library gives; -1 for a string it does not
    give, so that the library words the refusal."""
    if not isinstance(value, str):
        raise TypeError("%s: expected one of %s, got %s"
                        % (argument, ", ".join(repr(m) for m in names), _inputs.what(value)))
    return int(names.index(value)) if value in names else -1


def options(tol: Any, threads: Any, method: Any = None, grid: Any = None,
            sensitivities: Any = False, select: Any = None, *,
            optional_tol: bool = False) -> Options:
    """kzrv_options from the caller's arguments (a method, grid or select
    of None keeps the library's default, and so does a tol of None where
    it is optional: the scans').  A value of the wrong kind
    is a TypeError naming the argument; the rest is the library's to judge:
    ValueError with its words ("tol must be a finite number >= 0", ...).
    A method other than METHODS' names reaches the library as an unknown
    number, so that it words the refusal."""
    opt = Options()
    _lib.kzrv_default_options(ctypes.byref(opt))
    if tol is not None or not optional_tol:
        opt.tol = _inputs.real(tol, "tol")
    opt.threads = _inputs.integer(threads, "threads", *INT32)
    if method is not None:
        opt.method = _named(method, "method", METHODS)
    if select is not None:
        opt.select = _named(select, "select", SELECTIONS)
    if grid is not None:
        opt.grid = _inputs.integer(grid, "grid", *INT64)
    if not isinstance(sensitivities, bool):
        raise TypeError("sensitivities: expected True or False, got %s"
                        % type(sensitivities).__name__)
    problem = _lib.kzrv_options_problem(ctypes.byref(opt), int(sensitivities))
    if problem is not None:
        raise ValueError(problem.decode())
    return opt
