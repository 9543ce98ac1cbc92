"""The map of one set's equilibria in a plane of two quantities, through
libkzrv's kzrv_map: its fold curves (where two equilibria merge), their
cusps, the curves, and a grid of cells by their number of equilibria, as
four tables in the fields of the library's map tables.  The library is
called with room for a usual map and once more, with room for all, when a
count overflows it; what it refuses is said in its words
(kzrv_map_options_problem)."""
import ctypes
import html
from typing import Any, Dict, List, Tuple

from . import _inputs
from ._branches import _quantity
from ._equilibria import InvalidSet
from ._inputs import INT64, np
from ._loading import reentrant
from ._names import meaning
from ._record import Table
from ._schema import MAP_CURVES, MAP_CUSPS, MAP_POINTS, MAP_REGIONS, MAP_WIDTHS, item_columns
from ._signatures import ERROR_ARGUMENT, MAP_NO_BASE, MapOptions
from ._solve import address, buffer

_lib = reentrant()

# Room of the first call for points, cusps and curves: a step is at most
# max_step of the unit square, so a curve has a few hundred points.
POINTS, CUSPS, CURVES = 4096, 16, 16
# The doubles and int32s of an item of each table, from the schema.
_VALUES, _INFO = zip(*(MAP_WIDTHS[t] for t in (MAP_POINTS, MAP_CUSPS, MAP_CURVES, MAP_REGIONS)))

_D, _I = ctypes.c_double, ctypes.c_int32


class FoldPoints(Table):
    """The points of the fold curves (R = dR/dx = 0), each curve's
    consecutive: curve (its number, from 0), theta1, theta2 (the two
    quantities), x (where the two equilibria merge), dr_dtheta1,
    dr_dtheta2 (the curve's normal) and d2r_dx2 (the two equilibria lie on
    the side where d2r_dx2 times dr/dtheta . dtheta is negative)."""

    __slots__ = ()


class Cusps(Table):
    """The cusps, where a fold curve turns back (d2R/dx2 = 0 as well):
    curve, theta1, theta2, x."""

    __slots__ = ()


class FoldCurves(Table):
    """One row a fold curve: curve, first_end and last_end (how its ends
    end it: left_rectangle, closed, left_valid_region, left_unit_interval,
    budget, stalled), found (edge or interior_line), seed_theta1,
    seed_theta2 (the fold it was started from), first_point and points
    (its rows in the points)."""

    __slots__ = ()


class Regions(Table):
    """The cells of the region grid, theta1 fastest: theta1, theta2 (the
    cell's centre) and count (its number of equilibria, -1 where the set is
    invalid)."""

    __slots__ = ()


def _axis(axis: Any, name: str) -> Tuple[str, int, float, float]:
    if not isinstance(axis, (tuple, list)) or len(axis) != 3:
        raise TypeError("%s: expected (quantity, start, stop), as (\"mcb\", -1.0, 3.0); got %s"
                        % (name, _inputs.what(axis)))
    return (axis[0], _quantity(axis[0]), _inputs.real(axis[1], name + " from"),
            _inputs.real(axis[2], name + " to"))


def _options(tol: Any, max_step: Any, max_points: Any, lines: Any, cells: Any,
             grid: Any) -> MapOptions:
    """kzrv_map_options from the caller's values; their ranges are the
    library's to judge."""
    opt = MapOptions()
    _lib.kzrv_default_map_options(ctypes.byref(opt))
    opt.tol = _inputs.real(tol, "tol")
    opt.max_step = _inputs.real(max_step, "max_step")
    opt.max_points = _inputs.integer(max_points, "max_points", *INT64)
    opt.lines = _inputs.integer(lines, "lines", *INT64)
    opt.cells = _inputs.integer(cells, "cells", *INT64)
    opt.grid = _inputs.integer(grid, "grid", *INT64)
    return opt


class _Outputs:
    """The output arrays of one call, with room for `room` points, cusps,
    curves and cells, and the counts and base it returned."""

    def __init__(self, room: Tuple[int, ...]) -> None:
        self.room = room
        self.values = [buffer(r, w, "d") for r, w in zip(room, _VALUES)]
        self.info = [buffer(r, w, "i") for r, w in zip(room, _INFO)]
        self.counts = (ctypes.c_int64 * 4)()
        self.base = (ctypes.c_double * 3)()

    def call(self, pset: Any, layout: Any, a: Tuple[Any, ...], b: Tuple[Any, ...],
             opt: MapOptions) -> int:
        arrays = []
        for r, v, i in zip(self.room, self.values, self.info):
            arrays += [r, address(v, _D), address(i, _I)]
        return int(_lib.kzrv_map(pset, layout, a[1], a[2], a[3], b[1], b[2], b[3],
                                 ctypes.byref(opt), *arrays, self.counts, self.base))

    def fits(self) -> bool:
        return all(c <= r for c, r in zip(self.counts, self.room))


class EquilibriumMap:
    """The map of one set in the plane of two quantities (what
    kzrv.equilibrium_map returns): `points`, `cusps`, `curves` and
    `regions`, four tables (records of columns, numpy arrays when numpy is
    present, with to_frame()); `quantities` the two names (theta1 across,
    theta2 up), `ranges` their (from, to); `set_theta` the set's own
    values of the two; `base` the cell whose count the scan gave, as
    (theta1, theta2, count), count -1 when the set is invalid there (no
    regions then); `cells` the grid's cells along each axis."""

    __slots__ = ("quantities", "ranges", "set_theta", "base", "cells", "points", "cusps",
                 "curves", "regions")

    def __init__(self, quantities: Tuple[str, str], ranges: Any, set_theta: Any, base: Any,
                 cells: int, points: FoldPoints, cusps: Cusps, curves: FoldCurves,
                 regions: Regions) -> None:
        self.quantities, self.ranges, self.set_theta = quantities, ranges, set_theta
        self.base, self.cells = base, cells
        self.points, self.cusps, self.curves, self.regions = points, cusps, curves, regions

    def counts(self) -> Any:
        """The region grid's counts as a cells x cells numpy array, row j
        the cells of the j-th theta2 (from its `from`), column i those of
        the i-th theta1; -1 where the set is invalid."""
        if np is None:
            raise ImportError("EquilibriumMap.counts needs numpy (python3-numpy)")
        n = self.cells if self.regions.size else 0
        return np.asarray(self.regions.count, dtype=np.int32).reshape(n, n)

    def count(self, theta1: Any, theta2: Any) -> Any:
        """The number of equilibria at (theta1, theta2), read from the
        region grid (the count of the cell holding the point), as a float:
        NaN outside the rectangle, where the set is invalid, or when the
        map has no regions.  Arrays broadcast (numpy)."""
        (f1, t1), (f2, t2) = self.ranges
        n = self.cells
        counts = list(self.regions.count) if self.regions.size else []

        def one(a: float, b: float) -> float:
            u1, u2 = (a - f1) / (t1 - f1), (b - f2) / (t2 - f2)
            if not counts or not (0.0 <= u1 <= 1.0 and 0.0 <= u2 <= 1.0):
                return float("nan")
            i, j = min(n - 1, int(u1 * n)), min(n - 1, int(u2 * n))
            c = counts[j * n + i]
            return float(c) if c >= 0 else float("nan")
        if np is not None and (np.ndim(theta1) or np.ndim(theta2)):
            return np.vectorize(one, otypes=[np.float64])(theta1, theta2)
        return one(_inputs.real(theta1, "theta1"), _inputs.real(theta2, "theta2"))

    def __repr__(self) -> str:
        (q1, q2), ((a, b), (c, d)) = self.quantities, self.ranges
        parts = ", ".join("%d %s" % (t.size, one if t.size == 1 else many) for t, one, many in (
            (self.curves, "curve", "curves"), (self.cusps, "cusp", "cusps"),
            (self.points, "point", "points")))
        return "EquilibriumMap(%s %r..%r x %s %r..%r: %s)" % (q1, a, b, q2, c, d, parts)

    def summary(self) -> str:
        """A line for the plane, one for each curve and cusp, and the
        regions by their number of equilibria."""
        q1, q2 = self.quantities
        lines = [repr(self)[len("EquilibriumMap("):-1]]
        if self.base[2] < 0:
            lines.append("  the set is invalid at %s = %.6g, %s = %.6g: no regions"
                         % (q1, self.base[0], q2, self.base[1]))
        elif self.curves.size == 0:
            lines.append("  no fold in the rectangle: one region, %d equilibri%s"
                         % (self.base[2], "um" if self.base[2] == 1 else "a"))
        c = self.curves
        for i in range(c.size):
            lines.append("  curve %d: %s to %s (found on an %s), %d points" % (
                i, c.first_end[i], c.last_end[i], c.found[i].replace("_", " "), c.points[i]))
        k = self.cusps
        for i in range(k.size):
            lines.append("  cusp on curve %d at %s = %.10g, %s = %.10g, x = %.10g" % (
                k.curve[i], q1, k.theta1[i], q2, k.theta2[i], k.x[i]))
        if self.regions.size:
            found: Dict[int, int] = {}
            for v in self.regions.count:
                found[int(v)] = found.get(int(v), 0) + 1
            lines.append("  cells by equilibria: " + ", ".join(
                "%s %d" % ("invalid" if v < 0 else v, found[v]) for v in sorted(found)))
        return "\n".join(lines)

    def _repr_html_(self) -> str:
        return "<pre>%s</pre>%s" % (html.escape(self.summary()), self.curves._repr_html_())


def equilibrium_map(pset: Any, x: Any, y: Any, *, tol: float = 1e-12, max_step: float = 0.02,
                    max_points: int = 100000, lines: int = 6, cells: int = 100,
                    grid: int = 1000, layout: Any = None) -> EquilibriumMap:
    """The map of one set's equilibria in the plane of two quantities, the
    others fixed (libkzrv's kzrv_map).

    The fold curves, where two equilibria merge (r = dr/dx = 0), are
    followed by pseudo-arclength continuation from the folds found along
    the rectangle's edges and along `lines` interior lines of each
    direction (so closed curves inside are found); their cusps, where a
    curve turns back (d2r/dx2 = 0 as well), are located on them.  The
    regions are a cells x cells grid, each cell with its number of
    equilibria, read from the curves (crossing one changes the number by
    two) from a scan at one base cell: no scan per cell.

    Parameters
    ----------
    pset : sequence or mapping
        One parameter set, as for solve(); its values of the two
        quantities are replaced across the plane.
    x, y : (str, float, float)
        The quantity across the map (theta1) and the one up (theta2), each
        with its range: ("mcb", -1.0, 3.0).
    tol : float
        The Newton tolerance of each fold point in the unit square and x
        (libkzrv takes 1e-14 to 1e-6).
    max_step : float
        The longest continuation step there, in (0, 0.25].
    max_points : int
        The points of all curves together (1 to 10**7); a curve that
        spends them ends "budget".
    lines : int
        Interior lines of each direction searched for folds (0 to 64).
    cells : int
        Cells of the region grid along each axis (1 to 4000).
    grid : int
        Intervals of the line searches' scans over the beliefs (>= 1).
    layout
        As for solve().

    Returns
    -------
    EquilibriumMap
        `points`, `cusps`, `curves`, `regions` and count(theta1, theta2).
        A curve stops where the set turns invalid (its end
        "left_valid_region"), and invalid cells count -1.  A set invalid
        itself raises InvalidSet; one invalid at the base cell gives a map
        without regions (base count -1).  A quantity given twice, a range
        or an option that libkzrv refuses raises ValueError in its words.

    Examples
    --------
    >>> m = kzrv.equilibrium_map([1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0,
    ...                           1.0, 1.0, -0.98], ("mcb", -1.0, 3.0), ("mvb", -2.0, 3.0))
    >>> [(round(float(a), 4), round(float(b), 4)) for a, b in zip(m.cusps.theta1, m.cusps.theta2)]
    [(1.0717, 1.2264)]
    >>> m.count(-0.5, -1.5), m.count(1.5, 2.5), m.count(5.0, 0.0)
    (3.0, 1.0, nan)
    """
    sets = _inputs.one_set(pset, "pset", with_layout=layout is not None)
    lay = _inputs.layout(layout)
    a, b = _axis(x, "x"), _axis(y, "y")
    opt = _options(tol, max_step, max_points, lines, cells, grid)
    problem = _lib.kzrv_map_options_problem(ctypes.byref(opt), a[1], a[2], a[3], b[1], b[2], b[3])
    if problem is not None:
        raise ValueError(problem.decode())
    n = int(opt.cells)
    out = _Outputs((POINTS, CUSPS, CURVES, n * n))
    for _ in range(2):
        code = out.call(sets.pointer(), lay, a, b, opt)
        if code == ERROR_ARGUMENT:
            raise ValueError("kzrv_map refused its arguments")
        if code < 0:
            raise InvalidSet(code, meaning(code))
        if code not in (0, MAP_NO_BASE):
            raise RuntimeError("kzrv_map returned %d" % code)
        if out.fits():
            break
        out = _Outputs(tuple(max(int(c), r) for c, r in zip(out.counts, out.room)))
    else:
        raise RuntimeError("kzrv_map: the counts changed between two calls")
    tables: List[Any] = []
    for k, (table, kind) in enumerate(((MAP_POINTS, FoldPoints), (MAP_CUSPS, Cusps),
                                       (MAP_CURVES, FoldCurves), (MAP_REGIONS, Regions))):
        got = item_columns(table, out.values[k], _VALUES[k], out.info[k], _INFO[k],
                          int(out.counts[k]))
        tables.append(kind(list(got), list(got.values())))
    own = sets.pointer()
    at = [i if lay is None else lay[i] - 1 for i in (a[1], b[1])]
    return EquilibriumMap((a[0], b[0]), ((a[2], a[3]), (b[2], b[3])),
                          (float(own[at[0]]), float(own[at[1]])),
                          (float(out.base[0]), float(out.base[1]), int(out.base[2])), n,
                          *tables)
