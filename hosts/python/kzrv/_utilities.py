"""libkzrv's numerical utilities on Python callables: the root finder, the
adaptive Gauss-Kronrod integrator and its single rule, and the symmetric
eigenvalue solver."""
import collections
import ctypes

from . import _inputs
from ._callbacks import guarded, raise_first
from ._inputs import np
from ._loading import reentrant
from ._signatures import KZRV_FUNCTION

_lib = reentrant()

Eigen = collections.namedtuple("Eigen", "values vectors trace evsum fault")
Eigen.__doc__ = """Result of eigen(): the absolute eigenvalues, the unit
eigenvectors as the columns of a matrix (vectors[i][j] is component i of
eigenvector j), the trace of the input, the sum of the values and the fault
code (0 converged, 1 bad order, 2 ten sweeps without convergence)."""


def _callback(f, name):
    """A KZRV_FUNCTION for the Python callable f.  An exception raised by f
    is kept and the callback returns NaN from then on; the caller raises it
    once the library call is over."""
    if not callable(f):
        raise TypeError("%s: expected a callable of one float, got %s" % (name, type(f).__name__))
    safe, errors = guarded(lambda x, _context: f(x))
    return KZRV_FUNCTION(safe), errors


def zeroin(f, a, b, tol, reltol=None):
    """A zero of f between a and b by Brent's method, to absolute tolerance
    tol and relative tolerance reltol (default tol).  Without a sign change
    it returns the end with the smaller |f|."""
    fn, errors = _callback(f, "f")
    a, b, tol = _inputs.real(a, "a"), _inputs.real(b, "b"), _inputs.real(tol, "tol")
    reltol = tol if reltol is None else _inputs.real(reltol, "reltol")
    x = _lib.kzrv_zeroin(fn, None, a, b, tol, reltol)
    raise_first(errors)
    return x


def integrate(f, a, b, tol):
    """The integral of f from a to b, adaptive Gauss-Kronrod to the absolute
    tolerance tol."""
    fn, errors = _callback(f, "f")
    v = _lib.kzrv_adoned(fn, None, _inputs.real(a, "a"), _inputs.real(b, "b"),
                         _inputs.real(tol, "tol"))
    raise_first(errors)
    return v


def kronrod(f, a, b):
    """One 23-point Gauss-Kronrod rule on [a, b]: (estimate, error estimate)."""
    fn, errors = _callback(f, "f")
    err = ctypes.c_double()
    v = _lib.kzrv_krnrdd(_inputs.real(a, "a"), _inputs.real(b, "b"), fn, None, ctypes.byref(err))
    raise_first(errors)
    return v, err.value


def eigen(matrix):
    """Absolute eigenvalues and unit eigenvectors of a symmetric matrix (a
    square list of rows or a numpy array, copied, never changed), as an
    Eigen tuple; numpy arrays for numpy input."""
    is_np = np is not None and isinstance(matrix, np.ndarray)
    rows = matrix.tolist() if is_np else matrix
    if isinstance(rows, (str, bytes)) or not isinstance(rows, (list, tuple)):
        raise TypeError("matrix: expected a square matrix (a list of rows), got %s"
                        % type(matrix).__name__)
    n = len(rows)
    rows = [_inputs.reals(r, "matrix[%d]" % i) for i, r in enumerate(rows)]
    if any(isinstance(r, float) or len(r) != n for r in rows):
        raise ValueError("matrix: expected a square matrix, %d rows of %d values" % (n, n))
    work = (ctypes.c_double * max(n * n, 1))(*[float(rows[i][j]) for j in range(n)
                                             for i in range(n)])
    vals = (ctypes.c_double * max(n, 1))()
    trace, evsum = ctypes.c_double(), ctypes.c_double()
    fault = _lib.kzrv_kaiser(work, max(n, 1), n, vals, ctypes.byref(trace), ctypes.byref(evsum))
    values = list(vals[:n])
    vectors = [[work[j * n + i] for j in range(n)] for i in range(n)]
    if is_np:
        values, vectors = np.array(values), np.array(vectors).reshape(n, n)
    return Eigen(values, vectors, trace.value, evsum.value, fault)
