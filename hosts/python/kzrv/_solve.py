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
from ._names import METHODS, SELECTIONS
from ._options import options
from ._record import Checks, Solution
from ._signatures import Options
from ._types import Method, Selection

_lib = reentrant()


def _fields(sensitivities: bool) -> Any:
    return tuple((c.name, c.kind, c.source, c.position)
                 for c in _schema.TABLES[_schema.SOLVE, sensitivities])


# The per-call path of one set (_calls.c): the library's routines and the
# solve table's fields, handed over once.
_calls.configure(_lib.address("kzrv_solve"), _lib.address("kzrv_default_options"),
                 _lib.address("kzrv_options_problem"), _lib.address("kzrv_start_problem"),
                 _lib.address("kzrv_status_name"), _lib.address("kzrv_code_meaning"),
                 _fields(False), _fields(True), tuple(METHODS), tuple(SELECTIONS), Solution,
                 None if np is None else np.ndarray)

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


def solve_sets(sets: Sets, lay: Any, opt: Options, sensitivities: bool,
               start: Any = None) -> _schema.Outputs:
    """kzrv_solve over the sets, block by block: the outputs of every set.
    With start = (Sets, x0 buffer) it is kzrv_solve_from, whose values
    rows are those of the follow table."""
    n = sets.n
    rows = _schema.VALUES if start is None else _schema.FOLLOW_VALUES
    values, info = buffer(n, rows, "d"), buffer(n, _schema.INFO, "i")
    sens = buffer(n, _schema.SENSITIVITIES, "d") if sensitivities else None
    for first in range(0, n, BLOCK):
        count = min(BLOCK, n - first)
        sens_at = None if sens is None else address(sens, ctypes.c_double, first,
                                                    _schema.SENSITIVITIES)
        values_at = address(values, ctypes.c_double, first, rows)
        info_at = address(info, ctypes.c_int32, first, _schema.INFO)
        if start is None:
            status = _lib.kzrv_solve(count, sets.pointer(first), lay, ctypes.byref(opt),
                                     values_at, info_at, sens_at)
        else:
            status = _lib.kzrv_solve_from(count, sets.pointer(first), lay, ctypes.byref(opt),
                                          start[0].pointer(first),
                                          address(start[1], ctypes.c_double, first),
                                          values_at, info_at, sens_at)
        if status != 0:
            raise ValueError("kzrv_solve refused its arguments (%d)" % status)
    return _schema.Outputs(values, info, sens, numbers(1, n), value_rows=rows)


def start_sets(start: Any, sets: Sets, layout: Any, axis: Optional[int]) -> Any:
    """(Sets, x0 buffer) from start = (start sets, their x*), as many as sets."""
    if not isinstance(start, tuple) or len(start) != 2:
        raise TypeError("start: expected (start sets, their x*), got %s" % _inputs.what(start))
    starts = _inputs.parameter_sets(start[0], "start[0]", axis=axis,
                                    with_layout=layout is not None)
    x0 = _inputs.reals(start[1], "start[1]")
    x0 = [x0] if isinstance(x0, float) else list(x0.ravel() if np is not None else x0)
    if starts.n != sets.n or len(x0) != sets.n:
        raise ValueError("start: %d start sets and %d x* for %d sets"
                         % (starts.n, len(x0), sets.n))
    out = buffer(sets.n, 1, "d")
    if np is not None:
        out[0] = x0
    else:
        out[:] = array.array("d", x0)
    return starts, out


def _scalar(value: Any) -> Any:
    v = value[0]
    return v.item() if np is not None and isinstance(v, np.generic) else v


def solve(psets: Any, tol: float = 1e-10, *, method: Optional[Method] = None,
          select: Optional[Selection] = None, start: Any = None,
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
    method : {"refined", "legacy"}, optional
        "refined" (libkzrv's default): the refined bivariate method and a
        Newton iteration on dr/dx (x* to about 1e-15 where pa(x*) >= 1e-3);
        "legacy": the batch solver's bits (with select "bracket").
    select : {"lowest", "highest", "follow", "bracket"}, optional
        Which equilibrium of a set with several (libkzrv's kzrv_selection):
        "lowest" (the default) or "highest" on the search interval, the
        scan's first or last root, proven so by the float interval filter
        (else status "unestablished"; about 18 legacy bracket solves a set,
        measured); "follow": the one on the branch of `start`'s
        equilibrium, by continuation along the segment from the start set
        (status "fold", with fold_t and fold_x, where the branch ends on the
        way); "bracket": whichever root the bracketing search closes on,
        at the cost of one solve.
    start : (sets, x) , optional
        For select "follow": the start sets (as psets, as many) and their
        equilibria x* (a number a set), for example the previous iterate of
        an optimiser.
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
    if layout is None and axis is None and start is None:
        # One set of plain numbers with plain options: solved and laid out
        # in C; anything else (None) goes the general way.
        one = _calls.solve_one(psets, tol, threads, method, select, sensitivities)
        if one is not None:
            return cast(Solution, one)
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    lay = _inputs.layout(layout)
    opt = options(tol, threads, method, sensitivities=sensitivities, select=select)
    problem = _lib.kzrv_start_problem(ctypes.byref(opt), int(start is not None))
    if problem is not None:
        raise ValueError(problem.decode())
    table = _schema.SOLVE if start is None else _schema.FOLLOW
    _frames.refuse_clashes(sets, _schema.names(table, sensitivities))
    begin = None if start is None else start_sets(start, sets, layout, axis)
    outputs = solve_sets(sets, lay, opt, sensitivities, begin)
    columns = _schema.columns(table, outputs)
    if sets.index is not None:
        return _frames.frame(sets, columns, Solution)
    if sets.single:
        solution = Solution(list(columns), [_scalar(v) for v in columns.values()])
    else:
        solution = Solution(list(columns), list(columns.values()))
    # The follow table's values rows are wider than a solve's: a gradient
    # of it reads its columns.
    object.__setattr__(solution, "_outputs", outputs if start is None else None)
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


