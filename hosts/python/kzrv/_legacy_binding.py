"""Binding lib_kZRV's exported routines and data with ctypes.

Every routine takes its arguments by address: scalars travel as pointers to
ctypes doubles and 32-bit integers, arrays as pointers to their first
element, two-dimensional arrays column by column.  The signatures are
those of _signatures.LEGACY.
"""
import ctypes
from typing import Any, List, Optional, Tuple
from ctypes import byref, c_double, c_int32

import os

from ._callbacks import guarded
from ._loading import Unavailable, find_library, typed
from ._names import PARAMETERS
from ._signatures import (G_PSET, HANDOVER_NAMES, HANDOVER_PREFIX, LEGACY as ROUTINES,
                          REGISTRY_PREFIX, SCALAR_FN)


class Binding:
    """The routines and module data of one loaded lib_kZRV.

    Routines are attributes under their exported names, typed after
    lib_kzrv.h (_signatures.LEGACY); a routine the library does not export raises Unavailable
    when it is looked up.  The data symbols are ctypes objects that alias
    the library's storage: `registry` (14 int32), `g_pset` (14 doubles) and
    `handover` (b2p, b3p, rho, rho21, rho31)."""

    def __init__(self, path: Optional[str] = None) -> None:
        self.path = find_library(path)
        mode = getattr(os, "RTLD_LOCAL", 0) | getattr(os, "RTLD_NOW", 0)
        self.cdll = ctypes.CDLL(self.path, mode=mode)
        self.missing = typed(self.cdll, ROUTINES)
        for name in ROUTINES:
            if name not in self.missing:
                setattr(self, name, getattr(self.cdll, name))
        self.registry = [c_int32.in_dll(self.cdll, REGISTRY_PREFIX + p) for p in PARAMETERS]
        # dlsym takes the dotted name as it is; only ctypes attribute access
        # would trip over the dot.
        self.g_pset = (c_double * 14).in_dll(self.cdll, G_PSET)
        self.handover = {n: c_double.in_dll(self.cdll, HANDOVER_PREFIX + n)
                         for n in HANDOVER_NAMES}

    def __getattr__(self, name: str) -> Any:
        if name in ROUTINES:
            raise Unavailable("%s does not export %s" % (self.path, name))
        raise AttributeError(name)

    def has(self, name: str) -> bool:
        return name in ROUTINES and name not in self.missing


def as_double_fn(f: Any) -> Tuple[Any, List[BaseException]]:
    """A SCALAR_FN for `f`: a Python callable of one float, or a routine of
    the library of the same shape (such as eq_pfrc_kzrv_func__).

    Returns (fn, errors): an exception raised by a Python `f` is kept in
    `errors` and the callback returns NaN from then on; the caller raises it
    once the library call has returned."""
    if isinstance(f, ctypes._CFuncPtr):  # type: ignore[attr-defined]
        return ctypes.cast(f, SCALAR_FN), []
    safe, errors = guarded(lambda px: f(px[0]))
    return SCALAR_FN(safe), errors


def ref(x: float) -> Any:
    """A double passed by address."""
    return byref(c_double(x))
