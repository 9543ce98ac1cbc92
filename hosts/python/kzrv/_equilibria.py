"""Every equilibrium of each set, one row a root, as libkzrv's
kzrv_equilibria_rows writes them (_items: an interrupt is seen between
calls).  The fields are those of libkzrv's equilibria table (_schema)."""
import ctypes
from typing import Any, List, Literal, Optional, Tuple, Union, overload

from . import _certified, _frames, _inputs, _items, _schema
from ._inputs import Sets, np
from ._loading import reentrant
from ._names import meaning
from ._options import options
from ._record import CertifiedItems, Equilibria, Root
from ._signatures import Options
from ._types import Method

_lib = reentrant()

# Rows a call (an interrupt is seen between calls): threads work within a call.
ROWS = 65536
ROWS_WITH_SENSITIVITIES = 4096


class InvalidSet(ValueError):
    """A parameter set that fails validation; `code` is its code."""

    def __init__(self, code: int, text: str) -> None:
        super().__init__("invalid parameter set (%d): %s" % (code, text))
        self.code = code


def scan_sets(sets: Sets, lay: Any, opt: Options, sensitivities: bool) -> Tuple[_schema.Outputs,
                                                                                Any]:
    """The outputs of every root row of the sets, and each row's set (0-based)."""
    def call(first: int, rows: Any) -> int:
        return int(_lib.kzrv_equilibria_rows(sets.n, sets.pointer(), lay, ctypes.byref(opt),
                                             first, rows))

    (values, info, sens), owner, row, count, root = _items.scan_rows(
        sets.n, call, _schema.VALUES, _schema.SENSITIVITIES if sensitivities else None,
        ROWS_WITH_SENSITIVITIES if sensitivities else ROWS, "kzrv_equilibria_rows")
    return _schema.Outputs(values, info, sens, row, count, root), owner


def refuse_other_scan(certified: Any, **arguments: Any) -> None:
    """The arguments given (not None, sensitivities not False) that the
    scan asked does not take, refused in the library's words
    (kzrv_scan_option_problem: "method does not apply to the certified
    scan", "max_intervals applies to the certified scan only")."""
    if not isinstance(certified, bool):
        raise TypeError("certified: expected True or False, got %s" % type(certified).__name__)
    for name, value in arguments.items():
        if value is None or (name == "sensitivities" and value is False):
            continue
        problem = _lib.kzrv_scan_option_problem(int(certified), name.encode())
        if problem is not None:
            raise ValueError(problem.decode())


@overload
def equilibria(psets: Any, tol: Optional[float] = ..., grid: Optional[int] = ..., layout: Any = ..., *,
               method: Optional[Method] = ..., sensitivities: bool = ..., threads: int = ...,
               axis: Optional[int] = ..., certified: Literal[False] = ...,
               max_intervals: None = ..., max_seconds: None = ...) -> Union[Equilibria,
                                                                         List[Root]]: ...


@overload
def equilibria(psets: Any, tol: None = ..., grid: None = ..., layout: Any = ..., *,
               method: None = ..., sensitivities: Literal[False] = ..., threads: int = ...,
               axis: Optional[int] = ..., certified: Literal[True],
               max_intervals: Optional[int] = ...,
               max_seconds: Optional[float] = ...) -> CertifiedItems: ...


@overload
def equilibria(psets: Any, tol: Optional[float] = ..., grid: Optional[int] = ..., layout: Any = ..., *,
               method: Optional[Method] = ..., sensitivities: bool = ..., threads: int = ...,
               axis: Optional[int] = ..., certified: bool = ...,
               max_intervals: Optional[int] = ...,
               max_seconds: Optional[float] = ...) -> Union[Equilibria, List[Root],
                                                            CertifiedItems]: ...


def equilibria(psets: Any, tol: Optional[float] = None, grid: Optional[int] = None,
               layout: Any = None, *,
               method: Optional[Method] = None, sensitivities: bool = False, threads: int = 0,
               axis: Optional[int] = None, certified: bool = False,
               max_intervals: Optional[int] = None,
               max_seconds: Optional[float] = None) -> Union[Equilibria, List[Root],
                                                             CertifiedItems]:
    """Every equilibrium of each set: the roots of the residual found by
    scanning the beliefs i / grid and refining each sign change
    (libkzrv's kzrv_equilibria_rows), or with ``certified=True`` the
    items of the certified scan, which encloses every root of the exact
    model (libkzrv_certified's kzrv_certified_rows).

    Parameters
    ----------
    psets : sequence, mapping, numpy array or pandas DataFrame
        One set or a batch, as for solve() (a DataFrame's other columns
        are carried).
    tol : float, optional
        The root finder's tolerance: a finite number >= 0 (None: the
        library's default, 1e-10).  Not for the certified scan.
    grid : int, optional
        The intervals of the scan, >= 1; roots closer than a step may be
        missed (None: the library's default, 1000).  Not for the
        certified scan.
    layout, axis
        As for solve().
    method : {"legacy", "refined"}, optional
        The residual scanned and the refinement, as for solve() (None:
        the library's default, "refined").  Not for the certified scan.
    sensitivities : bool
        Also dx_d<q>, dpr_d<q>, dpa_d<q> of each root (method "refined").
        Not for the certified scan.
    threads : int
        Threads of the batch, 0 for one per usable core.
    certified : bool
        The certified scan instead, in ball arithmetic: every root of the
        residual on [0, 1] in exact arithmetic lies in one of its items,
        and outside them r has no root.  Needs the optional component
        libkzrv_certified (kzrv.Unavailable, saying so, without it).  The
        options of the other scan are refused, in the library's words
        (kzrv_scan_option_problem), as the certified scan's are without it.
    max_intervals : int, optional
        The certified scan's budget of enclosed intervals per set (None:
        the library's default); what is left past it is unresolved.
    max_seconds : float, optional
        The certified scan's time limit per set, 0 for none (None: the
        library's default, none); what is left past it is timed_out.

    Returns
    -------
    list of Root or Equilibria
        For one set, its roots in increasing x, each a Root with the
        fields of libkzrv's equilibria table (an empty list when there is
        no root; InvalidSet for an invalid set).  For a batch, an
        Equilibria record of arrays with one element per root (row,
        roots, root, x, pr, pa, prior, residual, status, code, meaning,
        nan_at_0, roots_missed, and the sensitivities); a set without
        roots has one row with roots 0, root 0, NaN x, pr, pa and
        residual, and its status and code.  For a DataFrame, its carried
        columns come first, repeated on each row of their set, and
        ``to_frame()`` keeps its index.
    CertifiedItems
        With ``certified=True``, one row an item, in the fields of
        libkzrv's certified table (row, items, item, x_lower, x_upper,
        kind, sign_lower, sign_upper, code, meaning), for one set as for a
        batch; a set without items, or an invalid one, has one row with
        items 0, item 0, NaN bounds, kind None and its code; a DataFrame's
        carried columns first.

    Examples
    --------
    >>> roots = kzrv.equilibria([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0,
    ...                          1.0, 1.0, 1.0, 0.0])
    >>> [round(r.x, 6) for r in roots], roots[0].status
    ([0.602889], 'root')
    >>> e = kzrv.equilibria([[0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0,
    ...                       1.0, 0.0], [float("nan")] * 14])
    >>> list(e.row), list(e.roots), list(e.status), list(e.code)
    ([1, 2], [1, 0], ['root', 'invalid'], [1, -9])

    The certified scan of a set with one equilibrium, and of an invalid set:

    >>> c = kzrv.equilibria([[0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0,
    ...                       1.0, 0.0], [float("nan")] * 14], certified=True)
    >>> list(c.row), list(c.items), list(c.kind), list(c.code)
    ([1, 2], [1, 0], ['simple', None], [1, -9])
    >>> c.x_lower[0] <= 0.5496714344369699 <= c.x_upper[0]
    True
    """
    refuse_other_scan(certified, tol=tol, grid=grid, method=method, sensitivities=sensitivities,
                      max_intervals=max_intervals, max_seconds=max_seconds)
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    lay = _inputs.layout(layout)
    if certified:
        return _certified_items(sets, lay, threads, max_intervals, max_seconds)
    opt = options(tol, threads, method, grid, sensitivities, optional_tol=True)
    _frames.refuse_clashes(sets, _schema.names(_schema.EQUILIBRIA, sensitivities))
    out, owner = scan_sets(sets, lay, opt, sensitivities)
    columns = _schema.columns(_schema.EQUILIBRIA, out)
    if sets.index is not None:
        return _frames.frame(sets, columns, Equilibria, take=owner)
    if sets.single:
        names = list(columns)
        values = [v.tolist() if np is not None else list(v) for v in columns.values()]
        first = dict(zip(names, (v[0] for v in values)))
        if first["code"] < 0:
            raise InvalidSet(first["code"], meaning(first["code"]))
        if first["roots"] == 0:
            return []
        return [Root(names, [v[k] for v in values]) for k in range(len(values[0]))]
    return Equilibria(list(columns), list(columns.values()))


def _certified_items(sets: Sets, lay: Any, threads: Any, max_intervals: Any,
                     max_seconds: Any) -> CertifiedItems:
    lib = _certified.certified()
    opt = _certified.certified_options(lib, threads, max_intervals, max_seconds)
    _frames.refuse_clashes(sets, _schema.names(_schema.CERTIFIED))
    out, owner = _certified.scan_sets(sets, lay, opt, lib)
    columns = _schema.columns(_schema.CERTIFIED, out)
    if sets.index is not None:
        return _frames.frame(sets, columns, CertifiedItems, take=owner)
    return CertifiedItems(list(columns), list(columns.values()))
