"""libkzrv, the reentrant library: the threaded batch, every equilibrium of
a set and the validation of a batch, with the layout as an argument.

    r = kzrv.Reentrant()                    # or kzrv.Library().reentrant_library()
    b = r.solve_threaded(psets, 1e-10, threads=4)
    b.x, b.residual, b.code, b.bracketed    # one entry per set
    r.equilibria(pset, 1e-12, grid=1000)    # [Root(x, pr, pa, residual), ...]

libkzrv is found from a path argument, else the environment variable
KZRV_REENTRANT_LIBRARY, else the file beside a lib_kZRV (the one a Library
loaded), else the libkzrv installed with this package, else the dynamic
loader's search path.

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
import array
import collections
import ctypes
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char_p, c_double, c_int32, c_int64,
                    c_void_p)

from ._library import PARAMETERS, Unavailable, locate, shared_library_file

REENTRANT_ENV = "KZRV_REENTRANT_LIBRARY"

REENTRANT_FILE = shared_library_file("libkzrv")

# Codes of include/kzrv.h beyond the validation codes.
ERROR_ARGUMENT = -100

# Room for this many roots on the first call of kzrv_equilibria; a set with
# more is scanned again with room for all.
FIRST_CAPACITY = 8

# double (*kzrv_function)(double x, void *context)
KZRV_FUNCTION = CFUNCTYPE(c_double, c_double, c_void_p)


class Handover(Structure):
    """kzrv_handover: the conditional bivariate problem of the trivariate
    integrand."""
    _fields_ = [(name, c_double) for name in ("b2p", "b3p", "rho", "rho21", "rho31")]


_PD = POINTER(c_double)
_PI = POINTER(c_int32)

# Exported name: (restype, argtypes), as declared in include/kzrv.h.
ROUTINES = {
    "kzrv_version": (c_int32, []),
    "kzrv_version_string": (c_char_p, []),
    "kzrv_solve_batch": (c_int32, [c_int64, _PD, _PI, c_double, c_int32, _PD, _PI]),
    "kzrv_equilibria": (c_int64, [_PD, _PI, c_double, c_int64, c_int64, _PD]),
    "kzrv_pr": (c_double, [c_double, _PD, _PI]),
    "kzrv_prior": (c_double, [_PD, _PI]),
    "kzrv_pc": (c_double, [c_double, _PD, _PI]),
    "kzrv_pfn": (c_double, [c_double, _PD, _PI]),
    "kzrv_residual": (c_double, [c_double, _PD, _PI, _PD, _PD]),
    "kzrv_validate": (c_int32, [_PD, _PI]),
    "kzrv_validate_sets": (c_int32, [_PI, _PD, _PI, _PI]),
    "kzrv_phid": (c_double, [c_double]),
    "kzrv_bvn": (c_double, [c_double, c_double, c_double]),
    "kzrv_cdfbvn": (c_double, [c_double, c_double, c_double]),
    "kzrv_bvnd": (c_double, [c_double, c_double, c_double]),
    "kzrv_tvnd": (c_double, [_PD, _PD]),
    "kzrv_tvnd_handover": (c_double, [_PD, _PD, POINTER(Handover)]),
    "kzrv_trvfnd": (c_double, [c_double, POINTER(Handover)]),
    "kzrv_krnrdd": (c_double, [c_double, c_double, KZRV_FUNCTION, c_void_p, _PD]),
    "kzrv_adoned": (c_double, [KZRV_FUNCTION, c_void_p, c_double, c_double, c_double]),
    "kzrv_zeroin": (c_double, [KZRV_FUNCTION, c_void_p, c_double, c_double, c_double,
                               c_double]),
    "kzrv_kaiser": (c_int32, [_PD, c_int64, c_int32, _PD, _PD, _PD]),
}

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


class InvalidSet(ValueError):
    """A parameter set that fails validation; `code` is its code."""

    def __init__(self, code, meaning):
        super().__init__("invalid parameter set (%d): %s" % (code, meaning))
        self.code = code


def find_reentrant(path=None, beside=None):
    """The libkzrv file to load: `path` (a file, or a directory holding it),
    else $KZRV_REENTRANT_LIBRARY, else the file next to the library file
    `beside` where there is one, else the installed one, else the bare file
    name for the dynamic loader's search."""
    return locate(path, REENTRANT_ENV, "REENTRANT", REENTRANT_FILE, beside)


def bind(path):
    """The loaded libkzrv with every routine typed, or Unavailable."""
    try:
        cdll = ctypes.CDLL(path)
    except OSError as exc:
        raise Unavailable("libkzrv not loadable from %s: %s" % (path, exc)) from exc
    for name, (restype, argtypes) in ROUTINES.items():
        try:
            fn = getattr(cdll, name)
        except AttributeError as exc:
            raise Unavailable("%s does not export %s" % (path, name)) from exc
        fn.restype, fn.argtypes = restype, argtypes
    return cdll


class Reentrant:
    """One loaded libkzrv.

    path: the file or its directory (see find_reentrant); beside: a
    lib_kZRV file next to which to look."""

    def __init__(self, path=None, beside=None):
        self.path = find_reentrant(path, beside)
        self.raw = bind(self.path)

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
        if threads < 0:
            raise ValueError("threads is 0 (one per core) or more")
        single, n, sets, keep = _batch_input(psets, layout)
        lay = _layout(layout)
        np = _numpy()
        if np is not None:
            results = np.empty((5, n), dtype=np.float64, order="F")
            flags = np.empty((3, n), dtype=np.int32, order="F")
            res_ptr = ctypes.cast(results.ctypes.data, _PD)
            flag_ptr = ctypes.cast(flags.ctypes.data, _PI)
        else:
            results = (c_double * (5 * n))()
            flags = (c_int32 * (3 * n))()
            res_ptr, flag_ptr = results, flags
        status = self.raw.kzrv_solve_batch(n, sets, lay, tol, threads, res_ptr, flag_ptr)
        del keep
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
        single, n, sets, keep = _batch_input(psets, layout)
        lay = _layout(layout)
        np = _numpy()
        if np is not None:
            codes = np.empty(n, dtype=np.int32)
            base = codes.ctypes.data
        else:
            codes = (c_int32 * n)()
            base = ctypes.addressof(codes)
        first = 0
        size = ctypes.sizeof(c_double)
        pset_base = ctypes.cast(sets, c_void_p).value or 0
        while first < n:  # the count is a 32-bit integer
            count = min(n - first, 2 ** 31 - 1)
            status = self.raw.kzrv_validate_sets(
                ctypes.byref(c_int32(count)), ctypes.cast(pset_base + 14 * size * first, _PD),
                lay, ctypes.cast(base + 4 * first, _PI))
            if status != 0:
                raise ValueError("kzrv_validate_sets refused its arguments (%d)" % status)
            first += count
        del keep
        if single:
            return int(codes[0])
        return codes if np is not None else list(codes)

    def equilibria(self, pset, tol=1e-10, grid=1000, layout=None):
        """Every equilibrium of one set, a list of Root in increasing x: the
        roots of the residual found by scanning the beliefs i / grid and
        refining each sign change to tolerance tol.  Roots closer than a
        grid step may be missed.  An invalid set raises InvalidSet."""
        from . import describe
        single, _, sets, keep = _batch_input(pset, layout)
        if not single:
            raise ValueError("equilibria takes one parameter set")
        if grid < 1:
            raise ValueError("the grid has at least one interval")
        lay = _layout(layout)
        capacity = FIRST_CAPACITY
        while True:
            roots = (c_double * (4 * capacity))()
            count = self.raw.kzrv_equilibria(sets, lay, tol, grid, capacity, roots)
            if count <= capacity:
                break
            capacity = count
        del keep
        if count == ERROR_ARGUMENT:
            raise ValueError("kzrv_equilibria refused its arguments")
        if count < 0:
            raise InvalidSet(int(count), describe(count))
        return [Root(*roots[4 * i:4 * i + 4]) for i in range(count)]


def _numpy():
    from . import np
    return np


def _layout(layout):
    """The layout argument: None, or a ctypes array of 14 int32."""
    if layout is None:
        return None
    if isinstance(layout, collections.abc.Mapping):
        unknown = set(layout) - set(PARAMETERS)
        if unknown:
            raise KeyError("unknown parameter names: %s" % ", ".join(sorted(unknown)))
        layout = [layout[p] for p in PARAMETERS]
    positions = [int(p) for p in layout]
    if len(positions) != 14:
        raise ValueError("a layout has 14 positions")
    return (c_int32 * 14)(*positions)


def _batch_input(psets, layout):
    """(single, n, pointer to 14 x n doubles, object that owns them)."""
    from . import _is_number, _pset_values
    np = _numpy()
    if np is not None and isinstance(psets, np.ndarray):
        a = psets.reshape(14, 1) if psets.ndim == 1 else psets
        if a.ndim != 2 or a.shape[0] != 14:
            raise ValueError("parameter sets are the columns of a 14 x n array")
        if a.dtype != np.float64 or not a.flags.f_contiguous:
            a = np.asfortranarray(a, dtype=np.float64)
        return psets.ndim == 1, a.shape[1], ctypes.cast(a.ctypes.data, _PD), a
    if isinstance(psets, array.array):
        if psets.typecode != "d" or len(psets) % 14:
            raise ValueError("a flat batch is an array('d') of 14 * n values")
        address, length = psets.buffer_info()
        return False, length // 14, ctypes.cast(address, _PD), psets
    single = isinstance(psets, collections.abc.Mapping) or (
        len(psets) == 14 and all(_is_number(v) for v in psets))
    sets = [psets] if single else list(psets)
    if layout is not None and any(isinstance(s, collections.abc.Mapping) for s in sets):
        raise ValueError("sets given by name are in the standard order: no layout")
    values = [v for s in sets for v in _pset_values(s)]
    buf = (c_double * max(len(values), 1))(*values)
    return single, len(sets), ctypes.cast(buf, _PD), buf

