"""kzrv: the two-party belief model of lib_kZRV and its normal kernels.

    import kzrv
    kzrv.solve(sets)              # per set: row, x, pr, pa, prior, residual, status, code, ...
    kzrv.equilibria(sets)         # every root of each set, one row a root
    kzrv.equilibria(sets, certified=True)  # proven enclosures of every root (optional component)
    kzrv.check(sets)              # row, code, meaning of each set; kzrv.meaning(code)
    kzrv.solve_vjp(sets, pa=c, solution=s)  # cotangents times the solve's derivatives
    kzrv.torch.solve(t)           # x*, pr*, pa* of an (n, 14) tensor, with autograd
    kzrv.bvnd(h, k, r)            # kernels on numbers or numpy arrays (broadcast)
    kzrv.plot_residual(pset)      # the residual curve with its equilibria
    b = kzrv.branches(pset, "mcb", -0.5, 1.0)  # x* as one quantity moves; folds
    kzrv.plot_branches(b)         # x* against it, stable parts solid
    m = kzrv.equilibrium_map(pset, ("mcb", -1, 3), ("mvb", -2, 3))  # fold curves, cusps
    m.count(1.5, 2.5); kzrv.plot_map(m)  # regions by their number of equilibria

A parameter set is 14 numbers in the order of kzrv.PARAMETERS, or a mapping
from those names to numbers; batches are lists of sets, (n, 14) arrays (one
set a row) or pandas DataFrames with a column per quantity (their other
columns are carried).  Each set is validated and solved on its own.
Results have the fields of libkzrv's tables, in its order, and options are
checked by libkzrv's own policy.  The kernels run in C over whole arrays,
bit for bit the scalar routines.

The package carries libkzrv (the reentrant library) and lib_kZRV (the
legacy by-address surface, in kzrv.legacy), and libkzrv_certified (the
certified scan, optional: built where Arb is found) when the build has
it.  numpy is used when present (arrays in and out), pandas when the
caller passes its objects, matplotlib for the plots; none is required for
the rest.
"""
from typing import List

from ._version import __version__
from ._names import METHODS, PARAMETERS, STATUSES, meaning, thread_count
from ._loading import Unavailable
from ._record import CertifiedItems, Checks, Equilibria, Root, RootResult, Solution
from ._types import BranchOrigin, BranchStatus, ItemKind, Method, Status
from ._solve import check, solve
from ._gradients import Gradient, solve_vjp
from ._equilibria import InvalidSet, equilibria
from ._branches import Branches, branches
from ._maps import EquilibriumMap, equilibrium_map
from ._kernels import bvn, bvnd, cdfbvn, pc, pfn, phi, pr, prior, residual, tvn
from ._reentrant import Batch, Reentrant
from ._utilities import Eigen, eigen, find_root, integrate, kronrod, zeroin
from ._plot import plot_branches, plot_map, plot_residual, plot_sensitivities
from . import legacy

__all__ = ["__version__", "PARAMETERS", "STATUSES", "METHODS", "meaning", "thread_count",
           "Method", "Status", "BranchStatus", "BranchOrigin", "ItemKind",
           "solve", "check", "Solution", "Checks", "solve_vjp", "Gradient", "equilibria", "Equilibria", "Root", "InvalidSet",
           "CertifiedItems",
           "branches", "Branches", "equilibrium_map", "EquilibriumMap",
           "phi", "bvn", "bvnd", "cdfbvn", "tvn", "pr", "pc", "pfn", "prior", "residual",
           "zeroin", "find_root", "RootResult", "integrate", "kronrod", "eigen", "Eigen",
           "plot_residual", "plot_sensitivities", "plot_branches", "plot_map", "Reentrant", "Batch",
           "Unavailable", "legacy"]


def __dir__() -> List[str]:
    return sorted(__all__)
