"""Derivatives of the solve for estimation: libkzrv's vector-Jacobian
product (kzrv_solve_vjp) and the Jacobians of a solve with sensitivities.

The product of cotangents on x*, pr*, pa* with the derivatives of the
solve in the 14 quantities costs one evaluation of the partials per set;
given the Solution of a refined solve of the same sets it does not solve
again, and its equilibrium is always the one that solve chose."""
import array
import ctypes
from typing import Any, List, Optional

from . import _inputs, _schema
from ._inputs import NSET, Sets, np
from ._loading import reentrant
from ._names import STATUSES
from ._options import options
from ._record import Record
from ._signatures import Options
from ._solve import BLOCK, address, buffer

_lib = reentrant()

# The outputs a cotangent weighs, in libkzrv's order (enum kzrv_cotangent).
OUTPUTS = ("x", "pr", "pa")
DERIVATIVES = tuple((_lib.kzrv_derivative_name(d) or b"").decode() for d in range(6))


class Gradient(Record):
    """The product of a solve: gradient, an (n, 14) array whose columns are
    the quantities of PARAMETERS (NaN for a set without a derivative), and
    derivative, per set "smooth" (a simple root), "held" (x* at an end of
    the interval, held fixed), "fold" (a root where dr/dx is 0 or within
    rounding of a double root), "jump", "none" (no equilibrium) or
    "mismatch" (the solution given is not a refined solve of this set)."""

    __slots__ = ()


def _cotangents(n: int, given: List[Any]) -> Any:
    """The (k, n) cotangents, k the last output given, None a zero."""
    k = max(i for i, c in enumerate(given) if c is not None) + 1
    cot = buffer(n, k, "d")
    for i in range(k):
        c = given[i]
        if c is None:
            value: Any = [0.0] * n if np is None else 0.0
        else:
            value = _inputs.reals(c, OUTPUTS[i])
            size = 1 if isinstance(value, float) else len(value)
            if size not in (1, n) or (np is not None and not isinstance(value, float)
                                      and value.ndim != 1):
                raise ValueError("%s: expected a number or %d numbers, got %s"
                                 % (OUTPUTS[i], n, size))
            if isinstance(value, float):
                value = [value] * n if np is None else value
        if np is not None:
            cot[i] = value
        else:
            cot[i::k] = array.array("d", value)
    return cot, k


def _rows(solution: Any, n: int) -> Any:
    """The results and info buffers of a Solution: the arrays the solve
    wrote, when it kept them, else its columns laid out again."""
    kept = getattr(solution, "_outputs", None)
    if kept is not None and kept.values is not None:
        return kept.values, kept.info
    try:
        columns = [solution[f] for f in ("x", "pr", "pa", "prior", "residual", "dr_dx", "log_pa",
                                         "log1m_pa", "log_pr", "log1m_pr")]
        info = [solution.code, solution.status, solution.sign_change, solution.nan_at_0]
    except (AttributeError, TypeError, KeyError):
        raise TypeError("solution: expected the Solution of kzrv.solve for these sets") from None
    results, flags = buffer(n, _schema.VALUES, "d"), buffer(n, _schema.INFO, "i")
    status = [STATUSES.index(s) if s in STATUSES else -1
              for s in ([info[1]] if isinstance(info[1], str) else info[1])]
    for i, c in enumerate(columns + [info[0], status, info[2], info[3]]):
        values = [c] if _inputs.is_real(c) or isinstance(c, (bool, int)) else list(c)
        if len(values) != n:
            raise ValueError("solution: %d rows, %d sets" % (len(values), n))
        if i < len(columns):
            if np is not None:
                results[i] = values
            else:
                results[i::_schema.VALUES] = array.array("d", values)
        else:
            j = i - len(columns)
            if np is not None:
                flags[j] = [int(v) for v in values]
            else:
                flags[j::_schema.INFO] = array.array("i", [int(v) for v in values])
    return results, flags


def vjp_sets(sets: Sets, lay: Any, opt: Options, rows: Any, cot: Any, k: int) -> Any:
    """kzrv_solve_vjp block by block: the (14, n) gradients and the codes
    of the derivatives."""
    n = sets.n
    grad = buffer(n, NSET, "d")
    derivative = buffer(n, 1, "i")
    for first in range(0, n, BLOCK):
        count = min(BLOCK, n - first)
        status = _lib.kzrv_solve_vjp(
            count, sets.pointer(first), lay, ctypes.byref(opt),
            None if rows is None else address(rows[0], ctypes.c_double, first, _schema.VALUES),
            None if rows is None else address(rows[1], ctypes.c_int32, first, _schema.INFO),
            k, address(cot, ctypes.c_double, first, k),
            address(grad, ctypes.c_double, first, NSET),
            address(derivative, ctypes.c_int32, first))
        if status != 0:
            raise ValueError("kzrv_solve_vjp refused its arguments (%d)" % status)
    return grad, derivative


def solve_vjp(psets: Any, x: Any = None, pr: Any = None, pa: Any = None, *,
              solution: Any = None, tol: float = 1e-10, threads: int = 0,
              layout: Any = None, axis: Optional[int] = None) -> Gradient:
    """The vector-Jacobian product of the refined solve (libkzrv's
    kzrv_solve_vjp): for each set, sum over the outputs of the cotangent
    times the output's derivative in each of the 14 quantities.

    Parameters
    ----------
    psets, layout, axis
        As for solve().
    x, pr, pa : number or array of n numbers, optional
        The cotangents on x*, pr* and pa* (None: 0); for a log-likelihood,
        its derivatives in the solve's outputs.
    solution : Solution, optional
        The kzrv.solve(psets, method="refined", ...) of these sets: its
        equilibria are used, not solved again.  Without it each set is
        solved here (method "refined", tol).
    tol, threads
        As for solve().

    Returns
    -------
    Gradient
        gradient, an (n, 14) array (columns in the order of PARAMETERS;
        (14,) for one set), and derivative, the kind of each set's
        derivative ("smooth", "held", "fold", "jump", "none", "mismatch").

    Examples
    --------
    >>> s = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]
    >>> g = kzrv.solve_vjp(s, pa=1.0)
    >>> g.derivative, round(float(g.gradient[kzrv.PARAMETERS.index("msa")]), 6)
    ('smooth', -0.399177)
    """
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    lay = _inputs.layout(layout)
    opt = options(tol, threads, "refined", sensitivities=True)
    given = [x, pr, pa]
    if all(c is None for c in given):
        raise ValueError("solve_vjp: give a cotangent on x, pr or pa")
    cot, k = _cotangents(sets.n, given)
    rows = None if solution is None else _rows(solution, sets.n)
    grad, derivative = vjp_sets(sets, lay, opt, rows, cot, k)
    names = _schema._by_number(derivative.reshape(-1) if np is not None else derivative,
                               lambda d: DERIVATIVES[d] if 0 <= d < len(DERIVATIVES) else "unknown")
    if np is not None:
        g: Any = grad.T
        if sets.single:
            return Gradient(("gradient", "derivative"), (g[0], names[0]))
        return Gradient(("gradient", "derivative"), (g, names))
    rows_out = [list(grad[NSET * j:NSET * (j + 1)]) for j in range(sets.n)]
    if sets.single:
        return Gradient(("gradient", "derivative"), (rows_out[0], names[0]))
    return Gradient(("gradient", "derivative"), (rows_out, names))


def jacobian(solution: Any, output: str) -> Any:
    """The (n, 14) derivatives of one output of a solve with sensitivities,
    columns in the order of PARAMETERS."""
    if output not in OUTPUTS:
        raise ValueError("output: expected one of %s, got %r"
                         % (", ".join(repr(o) for o in OUTPUTS), output))
    from ._names import PARAMETERS
    names = ["d%s_d%s" % (output, q) for q in PARAMETERS]
    if names[0] not in solution._fields:
        raise ValueError("jacobian: this solution has no sensitivities: solve with "
                         "method=\"refined\", sensitivities=True")
    columns = [solution[f] for f in names]
    if np is not None:
        return np.stack([np.atleast_1d(np.asarray(c, dtype=np.float64)) for c in columns], axis=1)
    if _inputs.is_real(columns[0]):
        return [[float(c) for c in columns]]
    return [list(row) for row in zip(*columns)]
