"""The residual curve of a set, the sensitivities of a solve, the branches
of equilibria and a map of equilibria, drawn with matplotlib."""
from typing import Any, Iterator, List, Tuple

from . import _inputs
from ._branches import Branches
from ._equilibria import equilibria
from ._kernels import residual, residual_refined
from ._maps import EquilibriumMap
from ._names import PARAMETERS
from ._types import Method

_DERIVATIVES = ("dx", "dpr", "dpa")


def _axes(ax: Any) -> Any:
    if ax is None:
        import matplotlib.pyplot as plt
        _, ax = plt.subplots()
    return ax


def _labels(ax: Any, at: List[Tuple[float, float]], texts: List[str]) -> List[Any]:
    """Annotations of the points `at`, left to right, each raised above
    the labels before it until their boxes are apart (on screen, at the
    Axes' limits as they are now): a label never covers another."""
    ax.autoscale_view()
    placed: List[Any] = []
    boxes: List[Any] = []
    for (x, y), text in sorted(zip(at, texts)):
        rise = 6.0
        while True:
            label = ax.annotate(text, (x, y), textcoords="offset points", xytext=(4, rise),
                                fontsize=8)
            box = label.get_window_extent()
            clash = [b for b in boxes if b.overlaps(box)]
            if not clash:
                break
            label.remove()
            # Above the highest box it meets, in points (72 a inch).
            rise += (max(b.y1 for b in clash) - box.y0) * 72.0 / ax.figure.dpi + 2.0
        placed.append(label)
        boxes.append(box)
    return placed


def plot_residual(pset: Any, ax: Any = None, *, points: int = 201, grid: int = 1000,
                  tol: float = 1e-10, method: Method = "legacy", layout: Any = None) -> Any:
    """Draws r(x) = x - posterior over the beliefs x in [0, 1] for one set,
    with every equilibrium marked.

    Parameters
    ----------
    pset : sequence or mapping
        One parameter set.
    ax : matplotlib Axes, optional
        Where to draw (a new figure's Axes when None).
    points : int
        Beliefs at which r is drawn, i / (points - 1).
    grid, tol, method, layout
        As for equilibria(); `method` also gives the residual drawn.

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn on.  Where r is NaN (at 0, when neither party
        moves there) the curve has a gap.  Each equilibrium is labelled
        with its x*, the labels raised where they would overlap.

    Raises
    ------
    InvalidSet
        For an invalid set, with its code and meaning.

    Examples
    --------
    >>> import matplotlib
    >>> matplotlib.use("Agg")
    >>> ax = kzrv.plot_residual([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0,
    ...                          1.0, 1.0, 1.0, 0.0], points=101)
    >>> ax.get_xlabel()
    'belief x'
    """
    points = _inputs.integer(points, "points", 2, 10 ** 7)
    roots = equilibria(pset, tol, grid, layout, method=method)
    np = _inputs.np
    if np is None:
        raise ImportError("plot_residual needs numpy (python3-numpy) and matplotlib")
    ax = _axes(ax)
    # i / (points - 1), each correctly rounded, as on every surface.
    x = np.arange(points) / (points - 1)
    if method == "refined":
        r = np.array([residual_refined(float(v), pset, layout) for v in x])
    else:
        r = residual(x, pset, layout)[0]
    ax.axhline(0.0, color="0.6", linewidth=0.8)
    ax.plot(x, r, label="r(x) = x - posterior")
    if roots:
        ax.plot([q.x for q in roots], [q.residual for q in roots], "o", color="C3",
                label="equilibria")
    ax.set_xlim(0.0, 1.0)
    _labels(ax, [(q.x, q.residual) for q in roots], ["%.4f" % q.x for q in roots])
    ax.set_xlabel("belief x")
    ax.set_ylabel("residual r(x)")
    ax.legend(loc="best")
    return ax


def _sensitivity_rows(result: Any, row: int) -> Any:
    """The 3 x 14 derivatives of one row of a result with sensitivities."""
    np = _inputs.np
    names = ["%s_d%s" % (d, q) for d in _DERIVATIVES for q in PARAMETERS]
    frame = _inputs.is_frame(result)
    present = list(result.columns) if frame else list(getattr(result, "_fields", ()))
    missing = [c for c in names if c not in present]
    if missing:
        raise ValueError("result: expected a solve with sensitivities (method='refined', "
                         "sensitivities=True); missing: %s" % missing[0])
    if frame:
        values = result[names].to_numpy(dtype=float)[row]
    else:
        values = np.array([np.asarray(getattr(result, c), dtype=float).reshape(-1)[row]
                           for c in names])
    return values.reshape(3, len(PARAMETERS))


def plot_sensitivities(result: Any, ax: Any = None, *, row: int = 0) -> Any:
    """Draws the derivatives of x*, pr(x*) and pa(x*) with respect to the
    14 quantities for one set of a solve with sensitivities, as grouped bars.

    Parameters
    ----------
    result : Solution or pandas.DataFrame
        What solve(..., method="refined", sensitivities=True) returned (or
        an equilibria result with sensitivities).
    ax : matplotlib Axes, optional
        Where to draw (a new figure's Axes when None).
    row : int
        Which row of the result (0-based position; 0 for one set).

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn on, a bar per quantity and derivative.

    Examples
    --------
    >>> import matplotlib
    >>> matplotlib.use("Agg")
    >>> s = kzrv.solve([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0,
    ...                 0.0], method="refined", sensitivities=True)
    >>> len(kzrv.plot_sensitivities(s).patches)
    42
    """
    np = _inputs.np
    if np is None:
        raise ImportError("plot_sensitivities needs numpy (python3-numpy) and matplotlib")
    row = _inputs.integer(row, "row", 0, 2 ** 63 - 1)
    values = _sensitivity_rows(result, row)
    ax = _axes(ax)
    at = np.arange(len(PARAMETERS))
    width = 0.8 / len(_DERIVATIVES)
    for i, d in enumerate(_DERIVATIVES):
        ax.bar(at + (i - 1) * width, values[i], width, label="%s / d q" % d)
    ax.axhline(0.0, color="0.6", linewidth=0.8)
    ax.set_xticks(at)
    ax.set_xticklabels(PARAMETERS, rotation=90)
    ax.set_xlabel("quantity q")
    ax.set_ylabel("derivative")
    ax.legend(loc="best")
    return ax


def _runs(branch: Any, stable: Any) -> Iterator[Tuple[int, int, bool]]:
    """(first, last, stable) of each run of points first..last of one branch
    whose segments have one stability.  A segment takes the stability of
    its ends; the first and last point of a branch, where a fold ends it
    (dr/dx = 0: neither stable nor unstable, its flag a matter of
    rounding), take that of their neighbour."""
    n, i = len(branch), 0
    while i < n:
        end = i
        while end + 1 < n and branch[end + 1] == branch[i]:
            end += 1
        flags = [bool(s) for s in stable[i:end + 1]]
        if len(flags) > 2:
            flags[0], flags[-1] = flags[1], flags[-2]
        first, flag = i, flags[0] and (end == i or flags[1])
        for j in range(i + 1, end):
            segment = flags[j - i] and flags[j + 1 - i]
            if segment != flag:
                yield first, j, flag
                first, flag = j, segment
        yield first, end, flag
        i = end + 1


def plot_branches(result: Any, ax: Any = None) -> Any:
    """Draws the branches of equilibria of kzrv.branches: x* against the
    moving quantity, stable parts solid, unstable parts dashed (a segment
    between two points is stable when both are; the end points of a
    branch, at a fold or at the range's end, take their neighbour's
    stability), folds marked.

    Parameters
    ----------
    result : Branches
        What kzrv.branches returned.
    ax : matplotlib Axes, optional
        Where to draw (a new figure's Axes when None).

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn on, a line per run of stable or unstable points of
        a branch (one colour a branch: C0, C1, ... by its number), the
        folds as black points, the quantity's name on the x axis.

    Examples
    --------
    >>> import matplotlib
    >>> matplotlib.use("Agg")
    >>> b = kzrv.branches([1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0,
    ...                    1.0, -0.98], "mcb", -0.5, 1.0)
    >>> ax = kzrv.plot_branches(b)
    >>> ax.get_xlabel(), [line.get_linestyle() for line in ax.lines]
    ('mcb', ['-', '--', '-', 'None'])
    """
    if not isinstance(result, Branches):
        raise TypeError("result: expected what kzrv.branches returned, got %s"
                        % type(result).__name__)
    points, folds, q = result.points, result.folds, result.quantity
    theta, x = list(points[q]), list(points.x)
    ax = _axes(ax)
    labelled = set()
    branch = list(points.branch)
    for first, last, stable in _runs(branch, list(points.stable)):
        # One colour a branch, whatever its stability; the line says which.
        k = int(branch[first])
        ax.plot(theta[first:last + 1], x[first:last + 1], "-" if stable else "--",
                color="C%d" % (k % 10), label=None if k in labelled else "branch %d" % k)
        labelled.add(k)
    if folds.size:
        ax.plot(list(folds[q]), list(folds.x), "o", color="black", label="folds")
    ax.set_xlim(min(result.start, result.stop), max(result.start, result.stop))
    ax.set_xlabel(q)
    ax.set_ylabel("equilibrium belief x*")
    if labelled:
        from matplotlib.lines import Line2D
        handles, names = ax.get_legend_handles_labels()
        for style, name in (("-", "stable"), ("--", "unstable")):
            handles.append(Line2D([], [], linestyle=style, color="0.3"))
            names.append(name)
        ax.legend(handles, names, loc="best", fontsize=8)
    return ax


def plot_map(result: Any, ax: Any = None) -> Any:
    """Draws a map of equilibria (what kzrv.equilibrium_map returned): the
    regions shaded by their number of equilibria, with a legend (cells
    where the set is invalid left white), each fold curve in a colour of
    its own, the cusps marked and the set itself marked.

    Parameters
    ----------
    result : EquilibriumMap
    ax : matplotlib Axes, optional
        Where to draw (a new figure's Axes when None).

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn on, theta1 across and theta2 up.

    Examples
    --------
    >>> import matplotlib
    >>> matplotlib.use("Agg")
    >>> m = kzrv.equilibrium_map([1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0,
    ...                           1.0, 1.0, -0.98], ("maa", -3.0, 3.0), ("mcb", -3.0, 3.0),
    ...                          cells=40)
    >>> ax = kzrv.plot_map(m)
    >>> ax.get_xlabel(), ax.get_ylabel(), len(ax.lines)
    ('maa', 'mcb', 3)
    """
    if not isinstance(result, EquilibriumMap):
        raise TypeError("result: expected what kzrv.equilibrium_map returned, got %s"
                        % type(result).__name__)
    np = _inputs.np
    if np is None:
        raise ImportError("plot_map needs numpy (python3-numpy) and matplotlib")
    from matplotlib.colors import BoundaryNorm, ListedColormap
    from matplotlib.patches import Patch
    ax = _axes(ax)
    (q1, q2), ((a, b), (c, d)) = result.quantities, result.ranges
    handles = []
    counts = result.counts()
    if counts.size:
        shown = sorted(int(v) for v in np.unique(counts) if v >= 0)
        shades = ["#f2f2f2", "#c6dbef", "#6baed6", "#2171b5", "#08306b"]
        colours = [shades[min(k // 2, len(shades) - 1)] if k % 2 else "#fde0c5" for k in shown]
        index = np.full(counts.shape, np.nan)
        for k, v in enumerate(shown):
            index[counts == v] = k
        if shown:
            ax.pcolormesh(np.linspace(a, b, result.cells + 1), np.linspace(c, d, result.cells + 1),
                          np.ma.masked_invalid(index), cmap=ListedColormap(colours),
                          norm=BoundaryNorm(np.arange(len(shown) + 1) - 0.5, len(shown)),
                          shading="flat")
        handles += [Patch(facecolor=colour, edgecolor="0.5",
                          label="%d equilibri%s" % (v, "um" if v == 1 else "a"))
                    for v, colour in zip(shown, colours)]
        if (counts < 0).any():
            handles.append(Patch(facecolor="white", edgecolor="0.5", label="invalid set"))
    p = result.points
    curve, t1, t2 = np.asarray(p.curve), np.asarray(p.theta1), np.asarray(p.theta2)
    for k in range(result.curves.size):
        on = curve == k
        handles += ax.plot(t1[on], t2[on], "-", color="C%d" % (k % 10), linewidth=1.6,
                           label="fold curve %d" % k)
    if result.cusps.size:
        handles += ax.plot(list(result.cusps.theta1), list(result.cusps.theta2), "X",
                           color="black", markersize=8, linestyle="None", label="cusp")
    s1, s2 = result.set_theta
    handles += ax.plot([s1], [s2], "*", color="C3", markersize=12, markeredgecolor="black",
                       linestyle="None", label="the set")
    ax.set_xlim(min(a, b), max(a, b))
    ax.set_ylim(min(c, d), max(c, d))
    ax.set_xlabel(q1)
    ax.set_ylabel(q2)
    ax.legend(handles=handles, loc="best", fontsize="small", framealpha=0.9)
    return ax
