"""kzrv: the two-party belief model of lib_kZRV and its normal kernels.

    import kzrv
    kzrv.solve(sets)              # per set: x, pr, pa, prior, residual, status, code, ...
    kzrv.check(sets)              # validation codes; kzrv.meaning(code)
    kzrv.bvnd(h, k, r)            # kernels on numbers or numpy arrays (broadcast)
    kzrv.plot_residual(pset)      # the residual curve with its equilibria

A parameter set is 14 numbers in the order of kzrv.PARAMETERS, or a mapping
from those names to numbers; batches are lists of sets, (n, 14) arrays (one
set a row) or pandas DataFrames with a column per quantity.  Each set is
validated and solved on its own.  The kernels run in C over whole arrays,
bit for bit the scalar routines.

The package carries libkzrv (the reentrant library) and lib_kZRV (the
legacy by-address surface, in kzrv.legacy).  numpy is used when present
(arrays in and out), pandas when the caller passes its objects,
matplotlib for plot_residual; none is required for the rest.
"""
from ._version import __version__
from ._names import PARAMETERS, STATUSES, meaning
from ._loading import Unavailable
from ._solve import Solution, SolutionWithSensitivities, check, solve
from ._kernels import bvn, bvnd, cdfbvn, pc, pfn, phi, pr, prior, residual, tvn
from ._reentrant import InvalidSet, Root, RootWithSensitivities, equilibria
from ._utilities import Eigen, eigen, integrate, kronrod, zeroin
from ._plot import plot_residual
from . import legacy

__all__ = ["__version__", "PARAMETERS", "STATUSES", "meaning", "solve", "check", "Solution",
           "SolutionWithSensitivities", "equilibria", "Root", "RootWithSensitivities",
           "InvalidSet", "phi", "bvn", "bvnd", "cdfbvn", "tvn", "pr", "pc", "pfn", "prior",
           "residual", "zeroin", "integrate", "kronrod", "eigen", "Eigen", "plot_residual",
           "Unavailable", "legacy"]


def __dir__():
    return sorted(__all__)
