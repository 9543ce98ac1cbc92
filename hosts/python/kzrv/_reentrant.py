"""libkzrv, the reentrant library: the threaded batch, every equilibrium of
a set and the validation of a batch, with the layout as an argument.

    r = kzrv.Reentrant()                    # or kzrv.legacy.Library().reentrant_library()
    b = r.solve_threaded(psets, 1e-10, threads=4)
    b.x, b.residual, b.code, b.bracketed    # one entry per set
    r.equilibria(pset, 1e-12, grid=1000)    # [Root(x, pr, pa, residual), ...]

libkzrv is found from a path argument, else the environment variable
KZRV_REENTRANT_LIBRARY, else the file beside a lib_kZRV (the one a Library
loaded), else the copy this package carries, else the dynamic loader's
search path.

Every routine of include/kzrv.h is bound on `raw` under its own name, by
value where the header passes values; callbacks are KZRV_FUNCTION, a double
function of (x, context) with a void * context, and the trivariate
hand-over values a Handover structure.  Nothing in libkzrv keeps state, so
any number of Python threads may call it at once (ctypes releases the GIL
during each call).

A layout is None (the standard positions 1..14), 14 one-based positions in
the order of PARAMETERS, or a mapping from parameter names to positions.
It says where each quantity sits in the sets passed as numbers; a set given
as a name mapping is already in the standard order and takes no layout.
"""
import collections
import ctypes
from ctypes import c_double, c_int32

from . import _inputs
from ._inputs import INT64, np
from ._loading import reentrant
from ._names import PARAMETERS, meaning
from ._signatures import ERROR_ARGUMENT
from ._solve import options, validate

# Room for this many roots on the first call of kzrv_equilibria; a set with
# more is scanned again with room for all.
FIRST_CAPACITY = 8

_PD = ctypes.POINTER(c_double)
_PI = ctypes.POINTER(c_int32)

Batch = collections.namedtuple("Batch", "x pr pa prior residual code bracketed nan_at_zero")
Batch.__doc__ = """The threaded batch, one entry per set in each field: the
belief x*, pr(x*), pa(x*) and the prior (bit for bit what solve() gives for
a valid set), the residual r(x*), the validation code, 1 where r(0) and r(1)
have strictly opposite signs and 1 where r(0) is NaN (else 0).  An invalid
set has its negative code, NaN values and flags 0.  Numpy arrays (views of
one 5 x n and one 3 x n array) when numpy is present, lists otherwise;
scalars for a single set."""

Root = collections.namedtuple("Root", "x pr pa residual")
Root.__doc__ = """One equilibrium of a set: the belief x, pr(x), pa(x) and the
residual r(x) there."""

RootWithSensitivities = collections.namedtuple("RootWithSensitivities",
                                               "x pr pa residual dx dpr dpa")
RootWithSensitivities.__doc__ = """One equilibrium of a set by the refined
method with the derivatives of x*, pr(x*) and pa(x*) with respect to the 14
quantities in the order of PARAMETERS (NaN where dr/dx is 0 or NaN)."""


class InvalidSet(ValueError):
    """A parameter set that fails validation; `code` is its code."""

    def __init__(self, code, meaning):
        super().__init__("invalid parameter set (%d): %s" % (code, meaning))
        self.code = code


class Reentrant:
    """One loaded libkzrv.

    path: the file or its directory (see find_reentrant); beside: a
    lib_kZRV file next to which to look."""

    def __init__(self, path=None, beside=None):
        self.raw = reentrant(path, beside)
        self.path = self.raw.path

    def version(self):
        """The library's version as "major.minor.patch"."""
        return self.raw.kzrv_version_string().decode()

    # -- batches ---------------------------------------------------------------

    def solve_threaded(self, psets, tol=1e-10, threads=0, layout=None):
        """Solves a batch on `threads` threads (0 = one per core); see Batch.

        psets: one set (14 numbers or a name mapping), a sequence of sets,
        a 14 x n array (numpy, passed without a copy when float64 and
        Fortran-contiguous) or a flat array.array('d') of 14 * n values,
        column by column (passed as it is)."""
        threads = _inputs.integer(threads, "threads", 0, 2 ** 31 - 1)
        tol = _inputs.real(tol, "tol")
        sets = _inputs.legacy_batch(psets, with_layout=layout is not None)
        lay = _inputs.layout(layout)
        single, n = sets.single, sets.n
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

    def validate_sets(self, psets, layout=None):
        """The validation code of each set (kzrv_validate_sets): an int for
        one set, else a numpy int32 array or a list."""
        sets = _inputs.legacy_batch(psets, with_layout=layout is not None)
        codes = validate(sets, _inputs.layout(layout))
        if sets.single:
            return int(codes[0])
        return codes if np is not None else list(codes)

    def equilibria(self, pset, tol=1e-10, grid=1000, layout=None, *, method="legacy",
                   sensitivities=False):
        """Every equilibrium of one set, a list of Root in increasing x: the
        roots of the residual found by scanning the beliefs i / grid and
        refining each sign change to tolerance tol.  Roots closer than a
        grid step may be missed.  An invalid set raises InvalidSet.
        method "refined" scans the refined residual and refines with its
        Newton iteration; with it, sensitivities=True gives each root as a
        RootWithSensitivities."""
        sets = _inputs.one_set(pset, with_layout=layout is not None)
        opt = options(tol, 0, method)
        grid = _inputs.integer(grid, "grid", 1, INT64[1])
        lay = _inputs.layout(layout)
        if not isinstance(sensitivities, bool):
            raise TypeError("sensitivities: expected True or False, got %s"
                            % type(sensitivities).__name__)
        if sensitivities and method != "refined":
            raise ValueError("sensitivities: need method='refined'")
        p = len(PARAMETERS)
        q = 3 * p
        capacity = FIRST_CAPACITY
        while True:
            roots = (c_double * (4 * capacity))()
            sens = (c_double * (q * capacity))() if sensitivities else None
            count = self.raw.kzrv_equilibria_opt(sets.pointer(), lay, ctypes.byref(opt), grid,
                                                 capacity, roots, sens)
            if count <= capacity:
                break
            capacity = count
        if count == ERROR_ARGUMENT:
            raise ValueError("kzrv_equilibria_opt refused its arguments")
        if count < 0:
            raise InvalidSet(int(count), meaning(count))
        if not sensitivities:
            return [Root(*roots[4 * i:4 * i + 4]) for i in range(count)]
        return [RootWithSensitivities(*roots[4 * i:4 * i + 4],
                                      *[_vector(sens[q * i + p * d:q * i + p * d + p])
                                        for d in range(3)]) for i in range(count)]


def _vector(values):
    return np.array(values) if np is not None else list(values)


def equilibria(pset, tol=1e-10, grid=1000, layout=None, *, method="legacy",
               sensitivities=False):
    return Reentrant().equilibria(pset, tol, grid, layout, method=method,
                                  sensitivities=sensitivities)


equilibria.__doc__ = Reentrant.equilibria.__doc__
