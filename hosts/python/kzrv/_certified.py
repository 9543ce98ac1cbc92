"""The certified scan of libkzrv_certified (kzrv_equilibria_certified), in
blocks of sets: every root of the residual of the exact model lies in one
of the items it proves (simple, at_zero, jump, unresolved), in the fields
of libkzrv's certified table (_schema).

The library is optional: it is loaded at the first certified scan, and
its absence is an error of that call only (_loading.certified)."""
import ctypes
from typing import Any, List, Optional, Tuple

from . import _inputs, _items, _schema
from ._inputs import INT32, INT64, Sets
from ._loading import CertifiedBinding, certified
from ._signatures import CertifiedOptions
from ._solve import address, buffer

# Slots per set on the first scan (most sets have one to three items), and
# sets per call: a set may take up to max_seconds, so blocks are small
# enough for an interrupt to be seen between them within a few budgets.
PER_SET = 4
BLOCK = 64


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


def _scan(lib: CertifiedBinding, n: int, psets: Any, lay: Any, opt: CertifiedOptions,
          per_set: int) -> Tuple[Any, List[Any]]:
    per_set = max(per_set, 1)
    counts = buffer(n, 1, "q")
    bounds = buffer(n * per_set, _schema.BOUNDS, "d")
    info = buffer(n * per_set, _schema.INFO, "i")
    status = lib.kzrv_equilibria_certified(
        n, psets, lay, ctypes.byref(opt), per_set, address(bounds, ctypes.c_double),
        address(info, ctypes.c_int32), address(counts, ctypes.c_int64))
    if status != 0:
        raise ValueError("kzrv_equilibria_certified refused its arguments (%d)" % status)
    return counts, [bounds, info]


def scan_sets(sets: Sets, lay: Any, opt: CertifiedOptions,
              lib: Optional[CertifiedBinding] = None) -> Tuple[_schema.Outputs, Any]:
    """The outputs of every item row of the sets, and each row's set (0-based)."""
    binding = lib or certified()

    def scan(n: int, psets: Any, per_set: int) -> Tuple[Any, List[Any]]:
        return _scan(binding, n, psets, lay, opt, per_set)

    (bounds, info), owner, row, count, item = _items.scan_rows(
        sets, scan, [("d", _schema.BOUNDS), ("i", _schema.INFO)], PER_SET, BLOCK)
    return _schema.Outputs(bounds, info, None, row, count, item, _schema.BOUNDS), owner
