"""libkzrv's numerical utilities on Python callables: the root finder, the
adaptive Gauss-Kronrod integrator and its single rule, and the symmetric
eigenvalue solver."""
import collections
import ctypes
from typing import Any, Callable, List, Optional, Tuple

from . import _inputs
from ._callbacks import guarded, raise_first
from ._inputs import np
from ._loading import reentrant
from ._record import RootResult
from ._signatures import KZRV_FUNCTION, RootResult as _CRootResult

_lib = reentrant()

Eigen = collections.namedtuple("Eigen", "values vectors trace evsum fault")
Eigen.__doc__ = """Result of eigen(): the absolute eigenvalues, the unit
eigenvectors as the columns of a matrix (vectors[i][j] is component i of
eigenvector j), the trace of the input, the sum of the values and the fault
code (0 converged, 1 bad order, 2 ten sweeps without convergence)."""


def _callback(f: Any, name: str) -> Tuple[Any, List[BaseException]]:
    """A KZRV_FUNCTION for the Python callable f.  An exception raised by f
    is kept and the callback returns NaN from then on; the caller raises it
    once the library call is over."""
    if not callable(f):
        raise TypeError("%s: expected a callable of one float, got %s" % (name, type(f).__name__))
    safe, errors = guarded(lambda x, _context: f(x))
    return KZRV_FUNCTION(safe), errors


def find_root(f: Callable[[float], float], a: float, b: float, tol: float,
              reltol: Optional[float] = None) -> RootResult:
    """What the root finder finds on [a, b], sign change or not
    (kzrv_find_root): zeroin()'s result without its refusal of ends
    without a sign change.  Ends that are not finite (an infinite end
    leaves no bracket to halve) are a ValueError."""
    fn, errors = _callback(f, "f")
    a, b, tol = _inputs.real(a, "a"), _inputs.real(b, "b"), _inputs.real(tol, "tol")
    reltol = tol if reltol is None else _inputs.real(reltol, "reltol")
    found = _CRootResult()
    status = _lib.kzrv_find_root(fn, None, a, b, tol, reltol, ctypes.byref(found))
    raise_first(errors)
    if status != 0:
        # f and the result are given: what libkzrv refuses is the ends.
        raise ValueError("a, b: the ends must be finite numbers, got a = %.17g, b = %.17g"
                         % (a, b))
    return RootResult(("x", "fx", "evaluations", "sign_change", "converged"),
                      (found.x, found.fx, int(found.evaluations), bool(found.sign_change),
                       bool(found.converged)))


def zeroin(f: Callable[[float], float], a: float, b: float, tol: float,
           reltol: Optional[float] = None) -> RootResult:
    """A zero of f between a and b by Brent's method (kzrv_find_root).

    Parameters
    ----------
    f : callable
        A real function of one float; an exception it raises is raised
        again here.
    a, b : float
        The interval, finite; f(a) and f(b) must have a sign change (or a
        zero).  For a half line or the whole line, search a finite
        interval after a change of variable (x = t / (1 - t), say).
    tol : float
        The absolute tolerance.
    reltol : float, optional
        The relative tolerance (default tol).

    Returns
    -------
    RootResult
        x, fx (f at x), evaluations, sign_change, converged; float(result)
        is x.

    Raises
    ------
    ValueError
        When f(a) and f(b) have no sign change (kzrv.legacy.zeroin then
        gives the end with the smaller |f|, as lib_kZRV's zeroin does),
        or when a or b is infinite or NaN.

    Examples
    --------
    >>> r = kzrv.zeroin(lambda x: x * x - 2.0, 0.0, 2.0, 1e-12)
    >>> round(r.x, 12), r.converged, r.evaluations > 3
    (1.414213562373, True, True)
    >>> kzrv.zeroin(lambda x: x * x + 1.0, 0.0, 2.0, 1e-12)
    Traceback (most recent call last):
    ...
    ValueError: a, b: f(a) = 1 and f(b) = 5 have no sign change on [0, 2]
    """
    found = find_root(f, a, b, tol, reltol)
    if not found.sign_change:
        fa, fb = float(f(float(a))), float(f(float(b)))
        raise ValueError("a, b: f(a) = %.17g and f(b) = %.17g have no sign change on [%.17g, %.17g]"
                         % (fa, fb, a, b))
    return found


def integrate(f: Callable[[float], float], a: float, b: float, tol: float) -> float:
    """The integral of f from a to b, adaptive Gauss-Kronrod to the absolute
    tolerance tol.

    Examples
    --------
    >>> round(kzrv.integrate(lambda x: x * x, 0.0, 3.0, 1e-12), 12)
    9.0
    """
    fn, errors = _callback(f, "f")
    v = _lib.kzrv_adoned(fn, None, _inputs.real(a, "a"), _inputs.real(b, "b"),
                         _inputs.real(tol, "tol"))
    raise_first(errors)
    return float(v)


def kronrod(f: Callable[[float], float], a: float, b: float) -> Tuple[float, float]:
    """One 23-point Gauss-Kronrod rule on [a, b]: (estimate, error estimate)."""
    fn, errors = _callback(f, "f")
    err = ctypes.c_double()
    v = _lib.kzrv_krnrdd(_inputs.real(a, "a"), _inputs.real(b, "b"), fn, None, ctypes.byref(err))
    raise_first(errors)
    return float(v), err.value


def _square(matrix: Any) -> Tuple[int, List[List[float]]]:
    """The rows of a square matrix argument; errors name `matrix`."""
    if isinstance(matrix, (str, bytes, bytearray)) or matrix is None or _inputs.is_real(matrix):
        raise TypeError("matrix: expected a square matrix (a list of rows), got %s"
                        % _inputs.what(matrix))
    if np is not None:
        a = _inputs.reals(matrix, "matrix")
        if getattr(a, "ndim", 0) != 2 or a.shape[0] != a.shape[1]:
            raise ValueError("matrix: expected a square matrix, got %s"
                             % ("shape %s" % (a.shape,) if hasattr(a, "shape") else "a number"))
        return a.shape[0], a.tolist()
    if isinstance(matrix, memoryview):
        matrix = matrix.tolist()
    if not isinstance(matrix, (list, tuple)):
        raise TypeError("matrix: expected a square matrix (a list of rows), got %s"
                        % type(matrix).__name__)
    n = len(matrix)
    rows = [_inputs.reals(r, "matrix[%d]" % i) for i, r in enumerate(matrix)]
    if any(isinstance(r, float) or len(r) != n for r in rows):
        raise ValueError("matrix: expected a square matrix, %d rows of %d values" % (n, n))
    return n, rows


def eigen(matrix: Any) -> Eigen:
    """Absolute eigenvalues and unit eigenvectors of a symmetric matrix.

    Parameters
    ----------
    matrix : array_like
        A square matrix (a list of rows, a numpy array, a buffer), copied,
        never changed.

    Returns
    -------
    Eigen
        values, vectors (the columns), trace, evsum, fault; numpy arrays
        for numpy input.

    Examples
    --------
    >>> e = kzrv.eigen([[2.0, 0.0], [0.0, 3.0]])
    >>> sorted(e.values), e.fault
    ([2.0, 3.0], 0)
    """
    is_np = np is not None and isinstance(matrix, np.ndarray)
    n, rows = _square(matrix)
    work = (ctypes.c_double * max(n * n, 1))(*[float(rows[i][j]) for j in range(n)
                                             for i in range(n)])
    vals = (ctypes.c_double * max(n, 1))()
    trace, evsum = ctypes.c_double(), ctypes.c_double()
    fault = _lib.kzrv_kaiser(work, max(n, 1), n, vals, ctypes.byref(trace), ctypes.byref(evsum))
    values: Any = list(vals[:n])
    vectors: Any = [[work[j * n + i] for j in range(n)] for i in range(n)]
    if is_np:
        values, vectors = np.array(values), np.array(vectors).reshape(n, n)
    return Eigen(values, vectors, trace.value, evsum.value, fault)
