"""libkzrv's raw batch routines with the layout as an argument: the
threaded batch solver kzrv_solve_batch and the batch validation.

    r = kzrv.Reentrant()                    # or Reentrant(path), Reentrant(beside=lib_kZRV)
    b = r.solve_threaded(psets, 1e-10, threads=4)
    b.x, b.residual, b.code, b.sign_change  # one entry per set

libkzrv is found from a path argument, else the environment variable
KZRV_REENTRANT_LIBRARY, else the file beside a given lib_kZRV, else the
copy this package carries, else the dynamic loader's search path.

Every routine of include/kzrv.h is bound on `raw` under its own name, by
value where the header passes values.  Nothing in libkzrv keeps state, so
any number of Python threads may call it at once (ctypes releases the GIL
during each call).
"""
import collections
import ctypes
from ctypes import c_double, c_int32
from typing import Any, Optional

from . import _inputs
from ._inputs import INT32, np
from ._loading import ReentrantBinding, reentrant
from ._solve import validate

_PD = ctypes.POINTER(c_double)
_PI = ctypes.POINTER(c_int32)

Batch = collections.namedtuple("Batch", "x pr pa prior residual code sign_change nan_at_0")
Batch.__doc__ = """The threaded batch (kzrv_solve_batch), one entry per set
in each field: the belief x*, pr(x*), pa(x*), the prior, the residual
r(x*), the validation code, 1 where r at the ends searched has strictly
opposite signs and 1 where r(0) is NaN (else 0).  An invalid set has its
negative code, NaN values and flags 0.  Numpy arrays (views of one 5 x n
and one 3 x n array) when numpy is present, lists otherwise; scalars for
a single set."""


class Reentrant:
    """One loaded libkzrv.

    Parameters
    ----------
    path : str, optional
        The file or its directory.
    beside : str, optional
        A lib_kZRV file next to which to look first.
    """

    def __init__(self, path: Optional[str] = None, beside: Optional[str] = None) -> None:
        self.raw: ReentrantBinding = reentrant(path, beside)
        self.path: str = self.raw.path

    def version(self) -> str:
        """The library's version as "major.minor.patch"."""
        return str(self.raw.kzrv_version_string().decode())

    def solve_threaded(self, psets: Any, tol: float = 1e-10, threads: int = 0,
                       layout: Any = None) -> Batch:
        """Solves a batch on `threads` threads (0 = one per core) by
        kzrv_solve_batch; see Batch.

        psets: one set (14 numbers or a name mapping), a sequence of sets,
        a 14 x n array (numpy, passed without a copy when float64 and
        Fortran-contiguous) or a flat array.array('d') of 14 * n values,
        column by column (passed as it is)."""
        threads = _inputs.integer(threads, "threads", 0, INT32[1])
        tol = _inputs.real(tol, "tol")
        sets = _inputs.legacy_batch(psets, with_layout=layout is not None)
        lay = _inputs.layout(layout)
        single, n = sets.single, sets.n
        results: Any
        flags: Any
        if np is not None:
            results = np.empty((5, n), dtype=np.float64, order="F")
            flags = np.empty((3, n), dtype=np.int32, order="F")
            res_ptr = ctypes.cast(results.ctypes.data, _PD)
            flag_ptr = ctypes.cast(flags.ctypes.data, _PI)
        else:
            results = (c_double * (5 * n))()
            flags = (c_int32 * (3 * n))()
            res_ptr, flag_ptr = results, flags
        status = self.raw.kzrv_solve_batch(n, sets.pointer(), lay, tol, threads, res_ptr,
                                           flag_ptr)
        if status != 0:
            raise ValueError("kzrv_solve_batch refused its arguments (%d)" % status)
        if np is not None:
            fields = [results[i] for i in range(5)] + [flags[i] for i in range(3)]
            if single:
                fields = [f[0].item() for f in fields]
        else:
            fields = [list(results[i::5]) for i in range(5)] + \
                     [list(flags[i::3]) for i in range(3)]
            if single:
                fields = [f[0] for f in fields]
        return Batch(*fields)

    def validate_sets(self, psets: Any, layout: Any = None) -> Any:
        """The validation code of each set (kzrv_validate_sets): an int for
        one set, else a numpy int32 array or a list."""
        sets = _inputs.legacy_batch(psets, with_layout=layout is not None)
        codes = validate(sets, _inputs.layout(layout))
        if sets.single:
            return int(codes[0])
        return codes if np is not None else list(codes)
