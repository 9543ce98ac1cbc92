"""Per-set solve and validation through libkzrv's kzrv_solve and
kzrv_validate_sets, in blocks: an interrupt (Ctrl-C) is seen between them.

Each set is validated and solved on its own: an invalid set gets NaN
results, status "invalid", its code and meaning, and the others are
solved.  The fields are those of libkzrv's solve table (_schema)."""
import array
import ctypes
from typing import Any, Optional, cast

from . import _calls, _frames, _inputs, _schema
from ._inputs import Sets, np
from ._loading import reentrant
from ._names import METHODS
from ._options import options
from ._record import Checks, Solution
from ._signatures import Options
from ._types import Method

_lib = reentrant()


def _fields(sensitivities: bool) -> Any:
    return tuple((c.name, c.kind, c.source, c.position)
                 for c in _schema.TABLES[_schema.SOLVE, sensitivities])


# The per-call path of one set (_calls.c): the library's routines and the
# solve table's fields, handed over once.
_calls.configure(_lib.address("kzrv_solve"), _lib.address("kzrv_default_options"),
                 _lib.address("kzrv_options_problem"), _lib.address("kzrv_status_name"),
                 _lib.address("kzrv_code_meaning"), _fields(False), _fields(True),
                 tuple(METHODS), Solution, None if np is None else np.ndarray)

# Sets per call of the library: threads work within a block, and Python
# sees an interrupt between blocks.
BLOCK = 65536


def buffer(n: int, rows: int, kind: str) -> Any:
    """A (rows, n) buffer stored by columns: numpy, else array.array."""
    if np is not None:
        return np.empty((rows, n), dtype=np.float64 if kind == "d" else
                        (np.int32 if kind == "i" else np.int64), order="F")
    size = {"d": 8, "i": 4, "q": 8}[kind]
    return array.array(kind, bytes(size * rows * n))


def address(buf: Any, ctype: Any, first: int = 0, rows: int = 1) -> Any:
    """The address of column `first` of a buffer of `rows` rows as ctype *."""
    base = buf.ctypes.data if np is not None else buf.buffer_info()[0]
    return ctypes.cast(base + ctypes.sizeof(ctype) * rows * first, ctypes.POINTER(ctype))


def numbers(first: int, n: int) -> Any:
    """first, first + 1, ..., first + n - 1 as int64."""
    return np.arange(first, first + n, dtype=np.int64) if np is not None \
        else list(range(first, first + n))


def solve_sets(sets: Sets, lay: Any, opt: Options, sensitivities: bool) -> _schema.Outputs:
    """kzrv_solve over the sets, block by block: the outputs of every set."""
    n = sets.n
    results, info = buffer(n, _schema.VALUES, "d"), buffer(n, _schema.INFO, "i")
    sens = buffer(n, _schema.SENSITIVITIES, "d") if sensitivities else None
    for first in range(0, n, BLOCK):
        count = min(BLOCK, n - first)
        status = _lib.kzrv_solve(
            count, sets.pointer(first), lay, ctypes.byref(opt),
            address(results, ctypes.c_double, first, _schema.VALUES),
            address(info, ctypes.c_int32, first, _schema.INFO),
            None if sens is None else address(sens, ctypes.c_double, first, _schema.SENSITIVITIES))
        if status != 0:
            raise ValueError("kzrv_solve refused its arguments (%d)" % status)
    return _schema.Outputs(results, info, sens, numbers(1, n))


def _scalar(value: Any) -> Any:
    v = value[0]
    return v.item() if np is not None and isinstance(v, np.generic) else v


def solve(psets: Any, tol: float = 1e-10, *, method: Method = "legacy",
          sensitivities: bool = False, threads: int = 0, layout: Any = None,
          axis: Optional[int] = None) -> Solution:
    """The equilibrium of each parameter set, each validated and solved on
    its own (libkzrv's kzrv_solve).

    Parameters
    ----------
    psets : sequence, mapping, numpy array or pandas DataFrame
        One set (14 numbers in the order of PARAMETERS, or a mapping from
        every name to its number, or a Series), a list of sets, an (n, 14)
        array (one set a row; ``axis=0`` reads one set a column, and a
        (14, 14) array needs `axis`) or a DataFrame with a column per
        quantity in any order; its other columns are carried.  A missing
        or masked value is a non-finite value: the set gets code -9.
    tol : float
        The root finder's tolerance, absolute and relative: a finite
        number >= 0.
    method : {"legacy", "refined"}
        "legacy": the batch solver's bits; "refined": the refined
        bivariate method and a Newton iteration on dr/dx (x* to about
        1e-15 where pa(x*) >= 1e-3).
    sensitivities : bool
        Also the derivatives dx_d<q>, dpr_d<q>, dpa_d<q> (method "refined").
    threads : int
        Threads of the batch, 0 for one per usable core.
    layout : sequence or mapping, optional
        Where each quantity sits in sets given as numbers: 14 one-based
        positions in the order of PARAMETERS, or a mapping by name.
    axis : {0, 1}, optional
        For a two-dimensional array: 1 if a set is a row, 0 a column.

    Returns
    -------
    Solution
        The fields of libkzrv's solve table (row, x, pr, pa, prior,
        residual, status, code, meaning, sign_change, nan_at_0, and the
        sensitivities): numpy arrays with one element per set, scalars for
        one set; for a DataFrame its carried columns first, and
        ``to_frame()`` is a DataFrame with its index.

    Raises
    ------
    ValueError
        Options the library refuses, in its words ("tol must be a finite
        number >= 0", "sensitivities need the refined method", ...).

    Examples
    --------
    >>> s = kzrv.solve([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0])
    >>> round(s.x, 6), s.status, s.meaning
    (0.602889, 'root', 'admissible')
    >>> kzrv.solve([0.0] * 14, tol=-1)
    Traceback (most recent call last):
    ...
    ValueError: tol must be a finite number >= 0
    """
    if layout is None and axis is None:
        # One set of plain numbers with plain options: solved and laid out
        # in C; anything else (None) goes the general way.
        one = _calls.solve_one(psets, tol, threads, method, sensitivities)
        if one is not None:
            return cast(Solution, one)
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    lay = _inputs.layout(layout)
    opt = options(tol, threads, method, sensitivities=sensitivities)
    _frames.refuse_clashes(sets, _schema.names(_schema.SOLVE, sensitivities))
    outputs = solve_sets(sets, lay, opt, sensitivities)
    columns = _schema.columns(_schema.SOLVE, outputs)
    if sets.index is not None:
        return _frames.frame(sets, columns, Solution)
    if sets.single:
        solution = Solution(list(columns), [_scalar(v) for v in columns.values()])
    else:
        solution = Solution(list(columns), list(columns.values()))
    object.__setattr__(solution, "_outputs", outputs)
    return solution


def check(psets: Any, *, layout: Any = None, axis: Optional[int] = None) -> Any:
    """The validation code of each set (libkzrv's kzrv_validate_sets).

    Parameters
    ----------
    psets, layout, axis
        As for solve().

    Returns
    -------
    int or Checks
        An int for one set; for a batch the fields of libkzrv's check
        table (row, code, meaning: an int32 array, a list without numpy,
        for code), for a DataFrame after its carried columns, with
        ``to_frame()`` a DataFrame with its index.

    Examples
    --------
    >>> kzrv.check([float("nan")] * 14)
    -9
    >>> list(kzrv.check([[float("nan")] * 14, [0.0] * 12 + [1.0, 2.0]]).code)
    [-9, -6]
    """
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    codes = validate(sets, _inputs.layout(layout))
    if sets.single:
        return int(codes[0])
    out = _schema.Outputs(None, codes, None, numbers(1, sets.n))
    if sets.index is not None:
        _frames.refuse_clashes(sets, _schema.names(_schema.CHECK))
        return _frames.frame(sets, _schema.columns(_schema.CHECK, out), Checks)
    columns = _schema.columns(_schema.CHECK, out)
    return Checks(list(columns), list(columns.values()))


def validate(sets: Sets, lay: Any) -> Any:
    """The codes of checked Sets, by kzrv_validate_sets in blocks."""
    n = sets.n
    codes = np.empty(n, dtype=np.int32) if np is not None else array.array("i", bytes(4 * n))
    for first in range(0, n, BLOCK):
        count = min(n - first, BLOCK)
        status = _lib.kzrv_validate_sets(ctypes.byref(ctypes.c_int32(count)),
                                         sets.pointer(first), lay,
                                         address(codes, ctypes.c_int32, first))
        if status != 0:
            raise ValueError("kzrv_validate_sets refused its arguments (%d)" % status)
    return codes


