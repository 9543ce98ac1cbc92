"""lib_kZRV's own surface from Python: the index registry, the working set
and every exported routine as it is, by address.

    from kzrv import legacy
    lib = legacy.Library()                  # or legacy.Library("/path/to/lib_kZRV.so")
    legacy.solve_batch([pset1, pset2])      # [Solution(x, pr, pa, prior), ...]

solve_batch is solve_eq_kzrv__: one invalid set fills the whole batch with
-1 (kzrv.solve solves each set on its own).  The library is found from a
path argument, else $KZRV_LIBRARY, else the copy this package carries,
else the dynamic loader's search path; the module-level functions use one
Library loaded on first use.  zeroin is lib_kZRV's: without a sign change
it gives the end with the smaller |f| (kzrv.zeroin refuses that interval).
libkzrv's own raw batch is kzrv.Reentrant.

A parameter set is 14 numbers in the order of PARAMETERS, or a mapping
from those names to numbers.  Batches are lists of sets, or 14 x n arrays
whose columns are the sets: a numpy array that is float64 and
Fortran-contiguous (or a flat array.array('d') of 14 * n values, set by
set) is handed to the library as it is, without a copy.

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
from ctypes import POINTER, byref, c_double, c_int32
from typing import Any, Optional

from . import _inputs
from . import _vector
from ._inputs import INT32, np
from ._kernels import over
from ._callbacks import raise_first
from ._legacy_binding import Binding, as_double_fn, ref
from ._loading import LIBRARY_ENV, Unavailable, find_library
from ._names import PARAMETERS, meaning as describe
from ._signatures import Dim, MatrixView, VectorView

__all__ = ["Library", "Solution", "Eigen", "Unavailable", "PARAMETERS", "LIBRARY_ENV",
           "find_library", "load", "describe", "solve_batch", "zeroin", "ref"]

Solution = collections.namedtuple("Solution", "x pr pa prior")
Solution.__doc__ = """One solved parameter set of solve_eq_kzrv__: the
equilibrium belief x, the response probability pr(x), the probability pa(x)
that party A acts and the prior P(w_A > a_A).  All four are -1 when any set
of the batch was invalid."""

Eigen = collections.namedtuple("Eigen", "values vectors trace evsum fault")
Eigen.__doc__ = """Result of eigen(): the absolute eigenvalues, the unit
eigenvectors as the columns of a matrix (vectors[i][j] is component i of
eigenvector j), the trace of the input, the sum of the values and the fault
code (0 converged, 1 bad order, 2 ten sweeps without convergence)."""


def _buffer(pset: Any) -> Any:
    """One checked set as a ctypes array of 14 doubles."""
    sets = _inputs.one_set(pset)
    values = sets.values.T[0].tolist() if np is not None else list(sets.values)
    return (c_double * 14)(*values)


def _triple(value: Any, name: Any, what: Any) -> Any:
    got = _inputs.triples(value, name, what)
    if not isinstance(got, list) and got.ndim != 1:
        raise ValueError("%s: expected the 3 values %s, got shape %s" % (name, what, got.shape))
    return (c_double * 3)(*[float(v) for v in got])


def _address(fn: Any) -> Any:
    return ctypes.cast(fn, ctypes.c_void_p).value


def _elementwise(kind: Any, fn: Any, scalar: Any, args: Any, names: Any, pset: Any = 0) -> Any:
    """fn (a routine of lib_kZRV, by address) over scalars, by one call of
    scalar(*floats); over arrays, by the C loop of kind: a numpy array for
    numpy input, else a list."""
    outs, values = over(kind, _address(fn), args, names, pset=pset)
    if outs is None:
        return scalar(*values)
    if np is not None and not any(isinstance(a, np.ndarray) for a in args):
        return outs[0].tolist()
    return outs[0]


class Library:
    """One loaded lib_kZRV with the registry set up.

    path: the library file or its directory (see find_library).
    init: call init_kzrv_dll__ now, so that sets use the default layout.
    """

    def __init__(self, path: Any = None, init: Any = True) -> None:
        self.raw = Binding(path)
        self.path = self.raw.path
        if init:
            self.init()

    # -- registry and working set ------------------------------------------

    def init(self) -> int:
        """Writes the default layout 1..14 into the index registry."""
        return int(self.raw.init_kzrv_dll__())

    @property
    def layout(self) -> Any:
        """The index registry: a dict from parameter name to its 1-based
        position.  Assign a dict (or 14 positions in the order of
        PARAMETERS) to use a permuted layout; no model routine may run
        meanwhile."""
        return {p: v.value for p, v in zip(PARAMETERS, self.raw.registry)}

    @layout.setter
    def layout(self, positions: Any) -> Any:
        for var, p in zip(self.raw.registry, _inputs.layout(positions)):
            var.value = p

    @property
    def g_pset(self) -> Any:
        """The working set: a ctypes array of 14 doubles aliasing the
        library's own storage (the last set the batch solver took)."""
        return self.raw.g_pset

    @property
    def handover(self) -> Any:
        """The trivariate hand-over variables b2p, b3p, rho, rho21, rho31."""
        return {k: v.value for k, v in self.raw.handover.items()}

    # -- model -----------------------------------------------------------------

    def solve(self, psets: Any, tol: Any = 1e-10, out: Any = None) -> Any:
        """Equilibria of a batch of parameter sets (solve_eq_kzrv__).

        psets: one set (14 numbers or a name mapping) -> one Solution; a
        sequence of sets -> a list of Solutions; a numpy array of shape
        (14, n) -> an array (4, n) of rows x, pr, pa, prior (passed without a
        copy when float64 and Fortran-contiguous; `out` may be given, (4, n)
        Fortran-contiguous float64); a flat array.array('d') of 14 * n
        values, column by column -> an array.array('d') of 4 * n.

        If any set of the batch fails validation, every result is -1: use
        check() to see which set and why."""
        tol = _inputs.real(tol, "tol")
        sets = _inputs.legacy_batch(psets)
        if sets.n > INT32[1]:
            raise ValueError("psets: at most 2**31 - 1 sets in one batch, got %d" % sets.n)
        n = sets.n
        if np is not None and isinstance(psets, np.ndarray):
            if out is None:
                out = np.empty((4, n), dtype=np.float64, order="F")
            elif not (isinstance(out, np.ndarray) and out.shape == (4, n)
                      and out.dtype == np.float64 and out.flags.f_contiguous
                      and out.flags.writeable):
                raise ValueError("out: expected a writeable (4, %d) Fortran-ordered float64 "
                                 "array" % n)
            if n:
                self._solve_raw(n, sets.pointer(), tol, out.ctypes.data)
            return out[:, 0] if sets.single else out
        if out is not None:
            raise ValueError("out: given only with a numpy batch")
        res = array.array("d", bytes(8 * 4 * n))
        if n:
            self._solve_raw(n, sets.pointer(), tol, res.buffer_info()[0])
        if isinstance(psets, array.array):
            return res
        solutions = [Solution(*res[4 * j:4 * j + 4]) for j in range(n)]
        return solutions[0] if sets.single else solutions

    def _solve_raw(self, n: Any, psets_ptr: Any, tol: Any, results_ptr: Any) -> Any:
        pd = POINTER(c_double)
        self.raw.solve_eq_kzrv__(byref(c_int32(n)), ctypes.cast(psets_ptr, pd), ref(tol),
                                 ctypes.cast(results_ptr, pd))

    def check(self, pset: Any) -> Any:
        """Validation code of one set (isok_pset__, under the registry's
        layout), or a list of codes for a list of sets or the columns of a
        14 x n numpy array.  describe() gives a code's meaning."""
        sets = _inputs.legacy_batch(pset)
        base = ctypes.cast(sets.pointer(), ctypes.c_void_p).value or 0
        codes = [int(self.raw.isok_pset__(ctypes.cast(base + 8 * 14 * j, POINTER(c_double))))
                 for j in range(sets.n)]
        return codes[0] if sets.single else codes

    def _out1(self, routine: Any, *args: Any) -> Any:
        out = c_double()
        routine(*args, byref(out))
        return out.value

    def _model(self, fn: Any, at: Any, name: Any, pset: Any) -> Any:
        p = _buffer(pset)
        return _elementwise(_vector.KIND_OUT_DP, fn, lambda v: self._out1(fn, ref(v), p), (at,),
                            (name,), pset=ctypes.addressof(p))

    def pr(self, x: Any, pset: Any) -> Any:
        """Party B's response probability at belief x (get_pr_kzrv__)."""
        return self._model(self.raw.get_pr_kzrv__, x, "x", pset)

    def pc(self, q: Any, pset: Any) -> Any:
        """P(a_A > w_A and A acts) at weight q (get_pc_kzrv__)."""
        return self._model(self.raw.get_pc_kzrv__, q, "q", pset)

    def pf_numerator(self, q: Any, pset: Any) -> Any:
        """P(w_A > a_A and A acts) at weight q (get_pf_numerator_kzrv__)."""
        return self._model(self.raw.get_pf_numerator_kzrv__, q, "q", pset)

    def pf_prior(self, pset: Any) -> Any:
        """The prior P(w_A > a_A) (get_pf_prior_kzrv__)."""
        return self._out1(self.raw.get_pf_prior_kzrv__, _buffer(pset))

    def eq_pfrc(self, x: Any, pset: Any) -> Any:
        """(x - posterior, pr(x), pa(x)) at belief x (eq_pfrc_kzrv__)."""
        out = (c_double * 3)()
        self.raw.eq_pfrc_kzrv__(ref(x), _buffer(pset), out)
        return tuple(out)

    def eq_pfrc_func(self, x: Any) -> Any:
        """The residual at x for the set in g_pset (eq_pfrc_kzrv_func__)."""
        return self.raw.eq_pfrc_kzrv_func__(ref(x))

    # -- kernels -----------------------------------------------------------------

    def phi(self, z: Any) -> Any:
        """Phi(z), the standard normal distribution function."""
        f = self.raw.bivariate_trivariate_normal_MP_phid_
        return _elementwise(_vector.KIND_P_D, f, lambda v: f(ref(v)), (z,), ("z",))

    def phid_test(self, x: Any) -> Any:
        """Phi(x) through the model routine phid_test__."""
        f = self.raw.phid_test__
        return _elementwise(_vector.KIND_OUT_D, f, lambda v: self._out1(f, ref(v)), (x,), ("x",))

    def _bivariate(self, f: Any, h: Any, k: Any, r: Any) -> Any:
        return _elementwise(_vector.KIND_P_DDD, f, lambda a, b, c: f(ref(a), ref(b), ref(c)),
                            (h, k, r), ("h", "k", "r"))

    def bvn(self, h: Any, k: Any, r: Any) -> Any:
        """P(X > h, Y > k), correlation r: the five-point method (~1e-8)."""
        return self._bivariate(self.raw.bivariate_trivariate_normal_MP_bvn_, h, k, r)

    def bvnd(self, h: Any, k: Any, r: Any) -> Any:
        """P(X > h, Y > k), correlation r: the refined method (~1e-15)."""
        return self._bivariate(self.raw.bivariate_trivariate_normal_MP_bvnd_, h, k, r)

    def cdfbvn(self, h: Any, k: Any, r: Any) -> Any:
        """P(X <= h, Y <= k), correlation r (get_cdfbvn__, five-point)."""
        f = self.raw.get_cdfbvn__
        return _elementwise(_vector.KIND_OUT_DDD, f,
                            lambda a, b, c: self._out1(f, ref(a), ref(b), ref(c)),
                            (h, k, r), ("h", "k", "r"))

    def tvn(self, limit: Any, correl: Any) -> Any:
        """P(X1 < h1, X2 < h2, X3 < h3) for limit = (h1, h2, h3) and
        correl = (rho21, rho31, rho32), by the exported tvnd.

        Not reentrant: tvnd hands its working values to its integrand
        through the library's module variables (see `handover`), so two
        overlapping calls -- from two threads, or from inside an integrand
        that tvnd is integrating -- spoil each other's results."""
        lim = _triple(limit, "limit", "(h1, h2, h3)")
        cor = _triple(correl, "correl", "(rho21, rho31, rho32)")
        return self.raw.bivariate_trivariate_normal_MP_tvnd_(lim, cor)

    def trvfnd(self, t: Any) -> Any:
        """The integrand of the last tvn call that integrated, at t."""
        return self.raw.bivariate_trivariate_normal_MP_trvfnd_(ref(t))

    # -- numerical utilities -----------------------------------------------

    def zeroin(self, f: Any, a: Any, b: Any, tol: Any, reltol: Any = None) -> Any:
        """A zero of f between a and b (Brent's method), to absolute
        tolerance tol and relative tolerance reltol (default tol).  Without
        a sign change it returns the end with the smaller |f|.  f is a
        Python callable or a routine of the library such as
        raw.eq_pfrc_kzrv_func__; an exception raised by f is raised again
        here."""
        fn, errors = as_double_fn(f)
        a, b, tol = _inputs.real(a, "a"), _inputs.real(b, "b"), _inputs.real(tol, "tol")
        reltol = tol if reltol is None else _inputs.real(reltol, "reltol")
        x = self.raw.zeroin_(fn, ref(a), ref(b), ref(tol), ref(reltol))
        raise_first(errors)
        return x

    def integrate(self, f: Any, a: Any, b: Any, tol: Any) -> Any:
        """Adaptive Gauss-Kronrod integral of f from a to b (adoned), to
        absolute tolerance tol."""
        fn, errors = as_double_fn(f)
        v = self.raw.bivariate_trivariate_normal_MP_adoned_(fn, ref(a), ref(b), ref(tol))
        raise_first(errors)
        return v

    def kronrod(self, f: Any, a: Any, b: Any) -> Any:
        """One 23-point Gauss-Kronrod rule on [a, b]: (result, abserr)."""
        fn, errors = as_double_fn(f)
        err, res = c_double(), c_double()
        self.raw.bivariate_trivariate_normal_MP_krnrdd_(ref(a), ref(b), fn, byref(err),
                                                        byref(res))
        raise_first(errors)
        return res.value, err.value

    def eigen(self, matrix: Any) -> Any:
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


_default = None


def load(path: Any = None, init: Any = True) -> Any:
    """Loads the library for the module-level functions and returns it."""
    global _default
    _default = Library(path, init)
    return _default


def _lib() -> Any:
    return _default if _default is not None else load()


def solve_batch(psets: Any, tol: Any = 1e-10, out: Any = None) -> Any:
    return _lib().solve(psets, tol, out)


def zeroin(f: Any, a: float, b: float, tol: float, reltol: Optional[float] = None) -> float:
    return float(_lib().zeroin(f, a, b, tol, reltol))


solve_batch.__doc__ = Library.solve.__doc__
zeroin.__doc__ = Library.zeroin.__doc__
