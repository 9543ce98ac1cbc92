"""The branches of equilibria of one set as one quantity moves, through
libkzrv's kzrv_branches (pseudo-arclength continuation through the folds):
its points, folds and branches as three tables.  The library is called with
room for a usual range and once more, with room for all, when a count
overflows it; what it refuses is said in its words
(kzrv_branch_options_problem)."""
import ctypes
import html
from typing import Any, Dict, Tuple

from . import _inputs
from ._equilibria import InvalidSet
from ._inputs import INT64
from ._loading import reentrant
from ._names import PARAMETERS, meaning
from ._record import BranchPoints, BranchTable, Folds
from ._schema import (BRANCH_FOLDS, BRANCH_POINTS, BRANCH_WIDTHS, BRANCHES as BRANCH_TABLE,
                      item_columns)
from ._signatures import BRANCHES_NO_START, ERROR_ARGUMENT, BranchOptions
from ._solve import address, buffer

_lib = reentrant()

# Room of the first call: a range usually gives a few hundred points (a
# step is at most max_step of the unit range) and a few folds and branches.
POINTS, FOLDS, BRANCHES = 4096, 16, 16

_D, _I = ctypes.c_double, ctypes.c_int32


def _quantity(quantity: Any) -> int:
    if not isinstance(quantity, str):
        raise TypeError("quantity: expected the name of a quantity (one of %s), got %s"
                        % (", ".join(PARAMETERS), _inputs.what(quantity)))
    if quantity not in PARAMETERS:
        raise ValueError("quantity: %r is not a quantity; expected one of %s"
                         % (quantity, ", ".join(PARAMETERS)))
    return PARAMETERS.index(quantity)


def _options(tol: Any, max_step: Any, max_points: Any, grid: Any, scans: Any) -> BranchOptions:
    """kzrv_branch_options from the caller's values; their ranges are the
    library's to judge."""
    opt = BranchOptions()
    _lib.kzrv_default_branch_options(ctypes.byref(opt))
    opt.tol = _inputs.real(tol, "tol")
    opt.max_step = _inputs.real(max_step, "max_step")
    opt.max_points = _inputs.integer(max_points, "max_points", *INT64)
    opt.grid = _inputs.integer(grid, "grid", *INT64)
    opt.scans = _inputs.integer(scans, "scans", *INT64)
    return opt


def _check(quantity: int, start: float, stop: float, opt: BranchOptions) -> None:
    """A ValueError in the library's words for the options or the range it
    refuses ("max_step must be in (0, 1]", ...)."""
    problem = _lib.kzrv_branch_options_problem(ctypes.byref(opt), quantity, start, stop)
    if problem is not None:
        raise ValueError(problem.decode())


class _Outputs:
    """The six output columns of one call (the doubles and int32s of its
    points, folds and branches, as wide as the schema's tables read them),
    with room for `room` points, folds and branches, and the counts it
    returned."""

    def __init__(self, room: Tuple[int, int, int]) -> None:
        self.room = room
        (self.pv, self.pi), (self.fv, self.fi), (self.bv, self.bi) = (
            (buffer(k, BRANCH_WIDTHS[t][0], "d"), buffer(k, BRANCH_WIDTHS[t][1], "i"))
            for k, t in zip(room, _TABLES))
        self.counts = (ctypes.c_int64 * 3)()

    def call(self, pset: Any, layout: Any, quantity: int, start: float, stop: float,
             opt: BranchOptions) -> int:
        p, f, b = self.room
        return int(_lib.kzrv_branches(
            pset, layout, quantity, start, stop, ctypes.byref(opt),
            p, address(self.pv, _D), address(self.pi, _I),
            f, address(self.fv, _D), address(self.fi, _I),
            b, address(self.bv, _D), address(self.bi, _I), self.counts))

    def fits(self) -> bool:
        return all(c <= r for c, r in zip(self.counts, self.room))


# The schema's tables of the points, the folds and the branches.
_TABLES = (BRANCH_POINTS, BRANCH_FOLDS, BRANCH_TABLE)


def _named(columns: Dict[str, Any], q: str) -> Dict[str, Any]:
    """The columns with theta named after the quantity (theta_first as
    <q>_first), as include/kzrv.h names them on every surface."""
    return {q + name[len("theta"):] if name.startswith("theta") else name: v
            for name, v in columns.items()}


def _tables(out: _Outputs, q: str) -> Tuple[BranchPoints, Folds, BranchTable]:
    tables = []
    for (values, info), n, t in zip(((out.pv, out.pi), (out.fv, out.fi), (out.bv, out.bi)),
                                   out.counts, _TABLES):
        tables.append(_named(item_columns(t, values, BRANCH_WIDTHS[t][0], info,
                                          BRANCH_WIDTHS[t][1], int(n)), q))
    points, folds, branches = tables
    return (BranchPoints(list(points), list(points.values())),
            Folds(list(folds), list(folds.values())),
            BranchTable(list(branches), list(branches.values())))


class Branches:
    """The branches of equilibria of one set as `quantity` moves from
    `start` to `stop` (what kzrv.branches returns): `points`, `folds` and
    `branches`, three tables (BranchPoints, Folds, BranchTable: records of
    columns, numpy arrays when numpy is present, with to_frame()), the
    quantity's value under its name in each; `start_found` is False when
    the set has no equilibrium at `start` (the branches are then those the
    interior and end scans found)."""

    __slots__ = ("quantity", "start", "stop", "start_found", "points", "folds", "branches")
    quantity: str
    start: float
    stop: float
    start_found: bool
    points: BranchPoints
    folds: Folds
    branches: BranchTable

    def __init__(self, quantity: str, start: float, stop: float, start_found: bool,
                 points: BranchPoints, folds: Folds, branches: BranchTable) -> None:
        self.quantity, self.start, self.stop = quantity, start, stop
        self.start_found = start_found
        self.points, self.folds, self.branches = points, folds, branches

    def __repr__(self) -> str:
        counts = ", ".join("%d %s" % (n, one if n == 1 else many) for n, one, many in (
            (self.points.size, "point", "points"), (self.folds.size, "fold", "folds"),
            (self.branches.size, "branch", "branches")))
        return "Branches(%s from %r to %r: %s)" % (self.quantity, self.start, self.stop, counts)

    def summary(self) -> str:
        """A line for the range, one for each branch and one for each fold."""
        q, b, f = self.quantity, self.branches, self.folds
        lines = [repr(self)[len("Branches("):-1]]
        if not self.start_found:
            lines.append("  no equilibrium at %s = %.6g" % (q, self.start))
        for i in range(b.size):
            lines.append("  branch %d: %s %.6g to %.6g, %s (%s), %d points" % (
                i, q, b[q + "_first"][i], b[q + "_end"][i], b.status[i], b.found[i],
                b.points[i]))
        for i in range(f.size):
            lines.append("  fold at %s = %.6g, x = %.6g: branches %d and %d" % (
                q, f[q][i], f.x[i], f.branch[i], f.next_branch[i]))
        return "\n".join(lines)

    def _repr_html_(self) -> str:
        """The summary and the branch table, for notebooks."""
        return "<pre>%s</pre>%s" % (html.escape(self.summary()), self.branches._repr_html_())


def branches(pset: Any, quantity: str, start: float, stop: float, *, tol: float = 1e-12,
             max_step: float = 0.01, max_points: int = 100000, grid: int = 1000,
             scans: int = 8, layout: Any = None) -> Branches:
    """Every equilibrium of one set followed as one quantity moves from
    `start` to `stop`, the others fixed (libkzrv's kzrv_branches).

    The equilibria at `start` are each followed along the curve r(x) = 0 in
    the plane (quantity, x*) by pseudo-arclength continuation.  A branch is
    a piece of that curve on which x* is a function of the quantity; it
    ends at a fold, where two equilibria merge (r = dr/dx = 0) and the next
    branch goes back, or where its curve ends (the range's end, the set
    turning invalid, x* leaving [0, 1], ...).  Equilibria of the scans at
    interior values and at `stop` that no branch passed are followed too.
    A point is stable when |1 - dr/dx| < 1: the belief iteration
    x <- posterior(x) converges near it.

    Parameters
    ----------
    pset : sequence or mapping
        One parameter set, as for solve(); the value of `quantity` in it is
        replaced by the moving one.
    quantity : str
        The quantity that moves, one of PARAMETERS.
    start, stop : float
        The range, from `start` to `stop` (either way; finite, different).
    tol : float
        Each point's distance to the curve r = 0 in the plane of the unit
        range and x (libkzrv takes 1e-14 to 1e-3).
    max_step : float
        The longest step in that plane, in (0, 1].
    max_points : int
        The steps of all branches together (>= 1); a branch that spends
        them ends with status "budget".
    grid : int
        The intervals of each scan over the beliefs (>= 1).
    scans : int
        The interior scans, evenly spaced (0 to 64).
    layout
        As for solve().

    Returns
    -------
    Branches
        `points` (the quantity, x, pr, pa, dr_dx, branch, stable), `folds`
        (the quantity, x, branch, next_branch) and `branches` (branch,
        status, found, <quantity>_first, <quantity>_end, first_point,
        points, previous), branches numbered from 0 in the order found.
        Without an equilibrium at `start` it has start_found False and the
        branches that the later scans found (none when there are none).
        A set invalid at `start` raises InvalidSet with its code; an
        option or a range that libkzrv refuses raises ValueError in its
        words ("max_step must be in (0, 1]", ...).

    Examples
    --------
    >>> b = kzrv.branches([1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0,
    ...                    1.0, -0.98], "mcb", -0.5, 1.0)
    >>> list(b.branches.status), list(b.branches.previous)
    (['fold', 'fold', 'complete'], [-1, 0, 1])
    >>> [(round(float(m), 4), round(float(x), 4)) for m, x in zip(b.folds.mcb, b.folds.x)]
    [(0.0209, 0.5789), (-0.4809, 0.2294)]
    >>> [(int(b.points.branch[i]), bool(b.points.stable[i])) for i in (0, 200, 500)]
    [(0, True), (1, False), (2, True)]
    """
    sets = _inputs.one_set(pset, "pset", with_layout=layout is not None)
    lay = _inputs.layout(layout)
    q = _quantity(quantity)
    a, b = _inputs.real(start, "start"), _inputs.real(stop, "stop")
    opt = _options(tol, max_step, max_points, grid, scans)
    _check(q, a, b, opt)
    out = _Outputs((POINTS, FOLDS, BRANCHES))
    for _ in range(2):
        code = out.call(sets.pointer(), lay, q, a, b, opt)
        if code == ERROR_ARGUMENT:
            raise ValueError("kzrv_branches refused its arguments")
        if code < 0:
            raise InvalidSet(code, meaning(code))
        if code not in (0, BRANCHES_NO_START):
            raise RuntimeError("kzrv_branches returned %d" % code)
        if out.fits():
            break
        p, f, k = (max(int(c), r) for c, r in zip(out.counts, out.room))
        out = _Outputs((p, f, k))
    else:
        raise RuntimeError("kzrv_branches: the counts changed between two calls")
    points, folds, table = _tables(out, quantity)
    return Branches(quantity, a, b, code == 0, points, folds, table)
