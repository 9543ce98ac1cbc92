"""The residual curve of a set, drawn with matplotlib."""
from . import _inputs
from ._kernels import residual
from ._reentrant import equilibria


def plot_residual(pset, ax=None, *, points=501, grid=1000, tol=1e-12, layout=None):
    """Draws r(x) = x - posterior over the beliefs x in [0, 1] for one set
    and marks every equilibrium (the roots that kzrv_equilibria finds on a
    grid of `grid` intervals), on the matplotlib Axes `ax` (a new figure's
    when None).  Returns the Axes.  Where r is NaN (at 0, when neither
    party moves there) the curve has a gap."""
    points = _inputs.integer(points, "points", 2, 10 ** 7)
    roots = equilibria(pset, tol, grid, layout)
    np = _inputs.np
    if np is None:
        raise ImportError("plot_residual needs numpy (python3-numpy) and matplotlib")
    if ax is None:
        import matplotlib.pyplot as plt
        _, ax = plt.subplots()
    x = np.linspace(0.0, 1.0, points)
    r = residual(x, pset, layout)[0]
    ax.axhline(0.0, color="0.6", linewidth=0.8)
    ax.plot(x, r, label="r(x) = x - posterior")
    if roots:
        ax.plot([q.x for q in roots], [q.residual for q in roots], "o", color="C3",
                label="equilibria")
        for q in roots:
            ax.annotate("%.4f" % q.x, (q.x, q.residual), textcoords="offset points",
                        xytext=(4, 6), fontsize=8)
    ax.set_xlim(0.0, 1.0)
    ax.set_xlabel("belief x")
    ax.set_ylabel("residual r(x)")
    ax.legend(loc="best")
    return ax
