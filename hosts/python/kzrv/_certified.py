"""The certified scan of libkzrv_certified (kzrv_certified_rows, a few
sets a call): every root of the residual of the exact model lies in one
of the items it proves (simple, at_zero, jump, unresolved), in the fields
of libkzrv's certified table (_schema).

The library is optional: it is loaded at the first certified scan, and
its absence is an error of that call only (_loading.certified)."""
import ctypes
from typing import Any, Optional, Tuple

from . import _inputs, _items, _schema
from ._inputs import INT32, INT64, Sets
from ._loading import CertifiedBinding, certified
from ._signatures import CertifiedOptions, Rows

# Rows a call, and so sets a call at most: a set may take up to
# max_seconds, so calls are short enough for an interrupt to be seen
# between them within a few budgets.
ROWS = 64


def certified_options(lib: CertifiedBinding, threads: Any, max_intervals: Any,
                      max_seconds: Any) -> CertifiedOptions:
    """kzrv_certified_options from the caller's arguments (None keeps the
    library's default).  A value of the wrong kind is a TypeError naming
    the argument; values the library refuses are a ValueError in its words
    (kzrv_certified_options_problem: "max_intervals must be >= 1", ...)."""
    opt = CertifiedOptions()
    lib.kzrv_certified_default_options(ctypes.byref(opt))
    opt.threads = _inputs.integer(threads, "threads", *INT32)
    if max_intervals is not None:
        opt.max_intervals = _inputs.integer(max_intervals, "max_intervals", *INT64)
    if max_seconds is not None:
        opt.max_seconds = _inputs.real(max_seconds, "max_seconds")
    problem = lib.kzrv_certified_options_problem(ctypes.byref(opt))
    if problem is not None:
        raise ValueError(problem.decode())
    return opt


def scan_sets(sets: Sets, lay: Any, opt: CertifiedOptions,
              lib: Optional[CertifiedBinding] = None) -> Tuple[_schema.Outputs, Any]:
    """The outputs of every item row of the sets, and each row's set (0-based)."""
    binding = lib or certified()

    def call(first: int, rows: Any) -> int:
        return int(binding.kzrv_certified_rows(sets.n, sets.pointer(), lay, ctypes.byref(opt),
                                               first, rows))

    (bounds, info, _), owner, row, count, item = _items.scan_rows(
        sets.n, call, _schema.BOUNDS, None, ROWS, "kzrv_certified_rows")
    return _schema.Outputs(bounds, info, None, row, count, item, _schema.BOUNDS), owner
