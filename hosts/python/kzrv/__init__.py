"""lib_kZRV from Python: the two-party belief model and its numerical kernels.

    import kzrv
    lib = kzrv.Library()                 # or kzrv.Library("/path/to/lib_kZRV.so")
    lib.solve([pset1, pset2], tol=1e-10) # [Solution(x, pr, pa, prior), ...]

The library is found from a path argument, else the environment variable
KZRV_LIBRARY, else the library installed with this package, else the dynamic
loader's search path.  The module-level functions (kzrv.solve, kzrv.phi, ...)
use one Library loaded on first use.

A parameter set is 14 numbers in the order of PARAMETERS, or a mapping from
those names to numbers.  Batches are sequences of sets, or 14 x n arrays
whose columns are the sets: a numpy array that is float64 and
Fortran-contiguous (or a flat array.array('d') of 14 * n values, column by
column) is handed to the library as it is, without a copy.

With libkzrv, the reentrant library built and installed beside lib_kZRV,
there is more (see kzrv._reentrant): solve_threaded() solves a batch on
every core and reports the residual, the bracket, NaN at 0 and the
validation code per set; equilibria() lists every root of one set;
validate_sets() gives the codes of a batch.  They take the layout as an
argument and never touch the index registry.

numpy is used when it can be imported and is never required; setting
KZRV_NO_NUMPY=1 keeps it out.

Loading the same file twice gives the same library instance, with one index
registry and one working set g_pset, shared by every Library of that file.
ctypes releases the GIL while a routine runs, so threads may call the
library at once, within its limits: one batch (solve) and one tvn at a
time, and no change of the layout while any model routine runs; the other
routines are pure functions of their arguments.
"""
import array
import collections
import ctypes
import math
import numbers
import os
from ctypes import POINTER, byref, c_double, c_int32

from ._library import (LIBRARY_ENV, LIBRARY_FILE, PARAMETERS, SCALAR_FN, Binding,
                       Dim, MatrixView, Unavailable, VectorView, as_double_fn,
                       find_library, raise_first, ref)
from . import _reentrant
from ._reentrant import Batch, InvalidSet, Reentrant, Root

np = None
if not os.environ.get("KZRV_NO_NUMPY"):
    try:
        import numpy as np
    except ImportError:
        np = None

__all__ = ["Library", "Solution", "Eigen", "PARAMETERS", "CODES", "Unavailable",
           "find_library", "load", "solve", "check", "describe", "phi", "bvn", "bvnd",
           "cdfbvn", "tvn", "zeroin", "integrate", "kronrod", "eigen", "solve_threaded",
           "equilibria", "validate_sets", "Reentrant", "Batch", "Root", "InvalidSet",
           "LIBRARY_ENV"]

Solution = collections.namedtuple("Solution", "x pr pa prior")
Solution.__doc__ = """One solved parameter set: the equilibrium belief x, the
response probability pr(x), the probability pa(x) that party A acts and the
prior P(w_A > a_A).  All four are -1 when any set of the batch was invalid."""

Eigen = collections.namedtuple("Eigen", "values vectors trace evsum fault")
Eigen.__doc__ = """Result of eigen(): the absolute eigenvalues, the unit
eigenvectors as the columns of a matrix (vectors[i][j] is component i of
eigenvector j), the trace of the input, the sum of the values and the fault
code (0 converged, 1 bad order, 2 ten sweeps without convergence)."""

# Validation codes of isok_pset__.
CODES = {
    1: "admissible",
    -1: "a variance is negative",
    -2: "v_A has no variance but a covariance",
    -3: "correlation of v_A and a_A beyond +-1",
    -4: "correlation of v_A and w_A beyond +-1",
    -5: "correlation of a_A and w_A beyond +-1",
    -6: "correlation of v_B and w_B beyond +-1",
    -7: "party A's covariance matrix is not positive semidefinite",
    -8: "index registry outside 1 to 14",
}


def describe(code):
    """The meaning of a validation code."""
    return CODES.get(int(code), "unknown code %d" % int(code))


def _is_number(x):
    return isinstance(x, numbers.Real) or (np is not None and np.ndim(x) == 0
                                           and isinstance(x, np.generic))


def _pset_values(pset):
    """14 floats in the default layout from a sequence or a name mapping."""
    if isinstance(pset, collections.abc.Mapping):
        unknown = set(pset) - set(PARAMETERS)
        if unknown:
            raise KeyError("unknown parameter names: %s" % ", ".join(sorted(unknown)))
        return [float(pset[p]) for p in PARAMETERS]
    values = [float(v) for v in pset]
    if len(values) != 14:
        raise ValueError("a parameter set has 14 values, not %d" % len(values))
    return values


def _pset_buffer(pset):
    return (c_double * 14)(*_pset_values(pset))


def _vectorise(fn, *args):
    """fn over scalars; over numpy arrays elementwise; over lists as a list."""
    if all(_is_number(a) for a in args):
        return fn(*args)
    if np is not None and any(isinstance(a, np.ndarray) for a in args):
        return np.vectorize(fn, otypes=[float])(*args)
    arrays = [a if not _is_number(a) else None for a in args]
    n = max(len(a) for a in arrays if a is not None)
    cols = [list(a) if a is not None else [a0] * n for a, a0 in zip(arrays, args)]
    if any(len(c) != n for c in cols):
        raise ValueError("arguments of different lengths")
    return [fn(*row) for row in zip(*cols)]


class Library:
    """One loaded lib_kZRV with the registry set up.

    path: the library file or its directory (see find_library).
    init: call init_kzrv_dll__ now, so that sets use the default layout.
    """

    def __init__(self, path=None, init=True):
        self.raw = Binding(path)
        self.path = self.raw.path
        if init:
            self.init()

    # -- registry and working set ------------------------------------------

    def init(self):
        """Writes the default layout 1..14 into the index registry."""
        return self.raw.init_kzrv_dll__()

    @property
    def layout(self):
        """The index registry: a dict from parameter name to its 1-based
        position.  Assign a dict (or 14 positions in the order of
        PARAMETERS) to use a permuted layout; no model routine may run
        meanwhile."""
        return {p: v.value for p, v in zip(PARAMETERS, self.raw.registry)}

    @layout.setter
    def layout(self, positions):
        if isinstance(positions, collections.abc.Mapping):
            positions = [positions[p] for p in PARAMETERS]
        positions = [int(p) for p in positions]
        if len(positions) != 14:
            raise ValueError("a layout has 14 positions")
        for var, p in zip(self.raw.registry, positions):
            var.value = p

    @property
    def g_pset(self):
        """The working set: a ctypes array of 14 doubles aliasing the
        library's own storage (the last set the batch solver took)."""
        return self.raw.g_pset

    @property
    def handover(self):
        """The trivariate hand-over variables b2p, b3p, rho, rho21, rho31."""
        return {k: v.value for k, v in self.raw.handover.items()}

    # -- model -----------------------------------------------------------------

    def solve(self, psets, tol=1e-10, out=None):
        """Equilibria of a batch of parameter sets (solve_eq_kzrv__).

        psets: one set (14 numbers or a name mapping) -> one Solution; a
        sequence of sets -> a list of Solutions; a numpy array of shape
        (14, n) -> an array (4, n) of rows x, pr, pa, prior (passed without a
        copy when float64 and Fortran-contiguous; `out` may be given, (4, n)
        Fortran-contiguous float64); a flat array.array('d') of 14 * n
        values, column by column -> an array.array('d') of 4 * n.

        If any set of the batch fails validation, every result is -1: use
        check() to see which set and why."""
        if np is not None and isinstance(psets, np.ndarray):
            return self._solve_numpy(psets, tol, out)
        if isinstance(psets, array.array):
            return self._solve_flat(psets, tol)
        if isinstance(psets, collections.abc.Mapping) or (
                len(psets) == 14 and all(_is_number(v) for v in psets)):
            return self.solve([psets], tol)[0]
        sets = [_pset_values(p) for p in psets]
        flat = (c_double * (14 * len(sets)))(*[v for s in sets for v in s])
        res = (c_double * (4 * len(sets)))()
        self._solve_raw(len(sets), flat, tol, res)
        return [Solution(*res[4 * j:4 * j + 4]) for j in range(len(sets))]

    def _solve_raw(self, n, psets_ptr, tol, results_ptr):
        if n >= 2 ** 31:
            raise ValueError("at most 2**31 - 1 sets in one batch")
        pd = POINTER(c_double)
        self.raw.solve_eq_kzrv__(byref(c_int32(n)), ctypes.cast(psets_ptr, pd), ref(tol),
                                 ctypes.cast(results_ptr, pd))

    def _solve_numpy(self, psets, tol, out):
        a = psets.reshape(14, 1) if psets.ndim == 1 else psets
        if a.ndim != 2 or a.shape[0] != 14:
            raise ValueError("parameter sets are the columns of a 14 x n array")
        if a.dtype != np.float64 or not a.flags.f_contiguous:
            a = np.asfortranarray(a, dtype=np.float64)
        n = a.shape[1]
        if out is None:
            out = np.empty((4, n), dtype=np.float64, order="F")
        elif (out.shape != (4, n) or out.dtype != np.float64 or not out.flags.f_contiguous
              or not out.flags.writeable):
            raise ValueError("out must be a writeable (4, n) Fortran-contiguous float64 array")
        if n:
            self._solve_raw(n, a.ctypes.data, tol, out.ctypes.data)
        return out[:, 0] if psets.ndim == 1 else out

    def _solve_flat(self, psets, tol):
        if psets.typecode != "d" or len(psets) % 14:
            raise ValueError("a flat batch is an array('d') of 14 * n values")
        n = len(psets) // 14
        out = array.array("d", bytes(8 * 4 * n))
        if n:
            src, _ = psets.buffer_info()
            dst, _ = out.buffer_info()
            self._solve_raw(n, src, tol, dst)
        return out

    def check(self, pset):
        """Validation code of one set (isok_pset__), or a list of codes for
        a sequence of sets or the columns of a 14 x n numpy array.  See
        CODES and describe()."""
        if np is not None and isinstance(pset, np.ndarray) and pset.ndim == 2:
            return [self.check(pset[:, j]) for j in range(pset.shape[1])]
        if not isinstance(pset, collections.abc.Mapping) and not all(
                _is_number(v) for v in pset):
            return [self.check(p) for p in pset]
        return int(self.raw.isok_pset__(_pset_buffer(pset)))

    def _out1(self, routine, *args):
        out = c_double()
        routine(*args, byref(out))
        return out.value

    def pr(self, x, pset):
        """Party B's response probability at belief x (get_pr_kzrv__)."""
        p = _pset_buffer(pset)
        return _vectorise(lambda v: self._out1(self.raw.get_pr_kzrv__, ref(v), p), x)

    def pc(self, q, pset):
        """P(a_A > w_A and A acts) at weight q (get_pc_kzrv__)."""
        p = _pset_buffer(pset)
        return _vectorise(lambda v: self._out1(self.raw.get_pc_kzrv__, ref(v), p), q)

    def pf_numerator(self, q, pset):
        """P(w_A > a_A and A acts) at weight q (get_pf_numerator_kzrv__)."""
        p = _pset_buffer(pset)
        return _vectorise(lambda v: self._out1(self.raw.get_pf_numerator_kzrv__, ref(v), p), q)

    def pf_prior(self, pset):
        """The prior P(w_A > a_A) (get_pf_prior_kzrv__)."""
        return self._out1(self.raw.get_pf_prior_kzrv__, _pset_buffer(pset))

    def eq_pfrc(self, x, pset):
        """(x - posterior, pr(x), pa(x)) at belief x (eq_pfrc_kzrv__)."""
        out = (c_double * 3)()
        self.raw.eq_pfrc_kzrv__(ref(x), _pset_buffer(pset), out)
        return tuple(out)

    def eq_pfrc_func(self, x):
        """The residual at x for the set in g_pset (eq_pfrc_kzrv_func__)."""
        return self.raw.eq_pfrc_kzrv_func__(ref(x))

    # -- kernels -----------------------------------------------------------------

    def phi(self, z):
        """Phi(z), the standard normal distribution function."""
        f = self.raw.bivariate_trivariate_normal_MP_phid_
        return _vectorise(lambda v: f(ref(v)), z)

    def phid_test(self, x):
        """Phi(x) through the model routine phid_test__."""
        return _vectorise(lambda v: self._out1(self.raw.phid_test__, ref(v)), x)

    def bvn(self, h, k, r):
        """P(X > h, Y > k), correlation r: the five-point method (~1e-8)."""
        f = self.raw.bivariate_trivariate_normal_MP_bvn_
        return _vectorise(lambda a, b, c: f(ref(a), ref(b), ref(c)), h, k, r)

    def bvnd(self, h, k, r):
        """P(X > h, Y > k), correlation r: the refined method (~1e-15)."""
        f = self.raw.bivariate_trivariate_normal_MP_bvnd_
        return _vectorise(lambda a, b, c: f(ref(a), ref(b), ref(c)), h, k, r)

    def cdfbvn(self, h, k, r):
        """P(X <= h, Y <= k), correlation r (get_cdfbvn__, five-point)."""
        return _vectorise(
            lambda a, b, c: self._out1(self.raw.get_cdfbvn__, ref(a), ref(b), ref(c)), h, k, r)

    def tvn(self, limit, correl):
        """P(X1 < h1, X2 < h2, X3 < h3) for limit = (h1, h2, h3) and
        correl = (rho21, rho31, rho32), by the exported tvnd.

        Not reentrant: tvnd hands its working values to its integrand
        through the library's module variables (see `handover`), so two
        overlapping calls -- from two threads, or from inside an integrand
        that tvnd is integrating -- spoil each other's results."""
        lim = (c_double * 3)(*[float(v) for v in limit])
        cor = (c_double * 3)(*[float(v) for v in correl])
        return self.raw.bivariate_trivariate_normal_MP_tvnd_(lim, cor)

    def trvfnd(self, t):
        """The integrand of the last tvn call that integrated, at t."""
        return self.raw.bivariate_trivariate_normal_MP_trvfnd_(ref(t))

    # -- numerical utilities -----------------------------------------------

    def zeroin(self, f, a, b, tol, reltol=None):
        """A zero of f between a and b (Brent's method), to absolute
        tolerance tol and relative tolerance reltol (default tol).  Without
        a sign change it returns the end with the smaller |f|.  f is a
        Python callable or a routine of the library such as
        raw.eq_pfrc_kzrv_func__; an exception raised by f is raised again
        here."""
        fn, errors = as_double_fn(f)
        x = self.raw.zeroin_(fn, ref(a), ref(b), ref(tol), ref(tol if reltol is None else reltol))
        raise_first(errors)
        return x

    def integrate(self, f, a, b, tol):
        """Adaptive Gauss-Kronrod integral of f from a to b (adoned), to
        absolute tolerance tol."""
        fn, errors = as_double_fn(f)
        v = self.raw.bivariate_trivariate_normal_MP_adoned_(fn, ref(a), ref(b), ref(tol))
        raise_first(errors)
        return v

    def kronrod(self, f, a, b):
        """One 23-point Gauss-Kronrod rule on [a, b]: (result, abserr)."""
        fn, errors = as_double_fn(f)
        err, res = c_double(), c_double()
        self.raw.bivariate_trivariate_normal_MP_krnrdd_(ref(a), ref(b), fn, byref(err),
                                                        byref(res))
        raise_first(errors)
        return res.value, err.value

    def eigen(self, matrix):
        """Absolute eigenvalues and unit eigenvectors of a symmetric matrix
        (eigen_MP_kaiser_), as an Eigen tuple.  The matrix (a square list of
        rows or a numpy array) is copied, never changed; with numpy input
        values and vectors are numpy arrays."""
        is_np = np is not None and isinstance(matrix, np.ndarray)
        rows = matrix.tolist() if is_np else [list(r) for r in matrix]
        n = len(rows)
        if any(len(r) != n for r in rows):
            raise ValueError("eigen needs a square matrix")
        work = (c_double * max(n * n, 1))(*[float(rows[i][j]) for j in range(n)
                                           for i in range(n)])
        vals = (c_double * max(n, 1))()
        amat = MatrixView(ctypes.cast(work, POINTER(c_double)), (Dim(1, n), Dim(n, n)))
        evec = VectorView(ctypes.cast(vals, POINTER(c_double)), (Dim(1, n),))
        trace, evsum, fault = c_double(), c_double(), c_int32()
        self.raw.eigen_MP_kaiser_(byref(amat), byref(c_int32(n)), byref(c_int32(n)),
                                  byref(evec), byref(trace), byref(evsum), byref(fault))
        values = list(vals[:n])
        vectors = [[work[j * n + i] for j in range(n)] for i in range(n)]
        if is_np:
            values, vectors = np.array(values), np.array(vectors).reshape(n, n)
        return Eigen(values, vectors, trace.value, evsum.value, fault.value)

    # -- the reentrant library ------------------------------------------------

    def reentrant_library(self, path=None):
        """libkzrv as a kzrv.Reentrant: from `path`, else found as
        kzrv._reentrant.find_reentrant says, beside this library first.
        Loaded once per path; Unavailable when it cannot be loaded."""
        key = _reentrant.find_reentrant(path, self.path)
        cache = self.__dict__.setdefault("_reentrant", {})
        if key not in cache:
            cache[key] = Reentrant(key)
        return cache[key]

    def solve_threaded(self, psets, tol=1e-10, threads=0, layout=None, reentrant=None):
        """The batch solved on `threads` threads (0 = one per core) by
        libkzrv, as a Batch: x*, pr, pa and prior as solve() gives them for
        each valid set, with the residual at x*, the validation code and
        the two flags per set; an invalid set marks only its own row.
        `layout` (default 1..14) says where each quantity sits in the sets;
        the index registry plays no part.  `reentrant` is libkzrv's path."""
        return self.reentrant_library(reentrant).solve_threaded(psets, tol, threads, layout)

    def equilibria(self, pset, tol=1e-10, grid=1000, layout=None, reentrant=None):
        """Every equilibrium of one set by libkzrv, a list of Root(x, pr,
        pa, residual): the residual scanned at beliefs i / grid and every
        sign change refined (InvalidSet for an invalid set)."""
        return self.reentrant_library(reentrant).equilibria(pset, tol, grid, layout)

    def validate_sets(self, psets, layout=None, reentrant=None):
        """The validation code of each set by libkzrv (the codes of
        check(), under `layout` instead of the registry)."""
        return self.reentrant_library(reentrant).validate_sets(psets, layout)


_default = None


def load(path=None, init=True):
    """Loads the library for the module-level functions and returns it."""
    global _default
    _default = Library(path, init)
    return _default


def _lib():
    return _default if _default is not None else load()


def solve(psets, tol=1e-10, out=None):
    return _lib().solve(psets, tol, out)


def check(pset):
    return _lib().check(pset)


def phi(z):
    return _lib().phi(z)


def bvn(h, k, r):
    return _lib().bvn(h, k, r)


def bvnd(h, k, r):
    return _lib().bvnd(h, k, r)


def cdfbvn(h, k, r):
    return _lib().cdfbvn(h, k, r)


def tvn(limit, correl):
    return _lib().tvn(limit, correl)


def zeroin(f, a, b, tol, reltol=None):
    return _lib().zeroin(f, a, b, tol, reltol)


def integrate(f, a, b, tol):
    return _lib().integrate(f, a, b, tol)


def kronrod(f, a, b):
    return _lib().kronrod(f, a, b)


def eigen(matrix):
    return _lib().eigen(matrix)


def solve_threaded(psets, tol=1e-10, threads=0, layout=None, reentrant=None):
    return _lib().solve_threaded(psets, tol, threads, layout, reentrant)


def equilibria(pset, tol=1e-10, grid=1000, layout=None, reentrant=None):
    return _lib().equilibria(pset, tol, grid, layout, reentrant)


def validate_sets(psets, layout=None, reentrant=None):
    return _lib().validate_sets(psets, layout, reentrant)


for _name in ("solve", "check", "phi", "bvn", "bvnd", "cdfbvn", "tvn", "zeroin",
              "integrate", "kronrod", "eigen", "solve_threaded", "equilibria",
              "validate_sets"):
    globals()[_name].__doc__ = getattr(Library, _name).__doc__
del _name
