"""The kernels of libkzrv over numbers and arrays.

A kernel takes real numbers or arrays of them.  Scalars give a float, by
one call of the C routine.  Arrays (anything numpy reads as one) are
broadcast against each other as numpy broadcasts, and the C routine runs
over every element in a loop in C (kzrv._vector) with the GIL released;
the result is a float64 array of the broadcast shape, each element bit
for bit the scalar call.  Without numpy, a kernel takes numbers and equal
length sequences (a number standing for every element) and gives a list.
"""
import array
import ctypes
from typing import Any, List, Sequence, Tuple

from . import _inputs, _vector
from ._inputs import Sets, np
from ._loading import reentrant

_lib = reentrant()

# A real number, or a sequence or an array of them (numpy broadcasts them).
Reals = Any


def _broadcast(values: List[Any], names: Sequence[str]) -> Tuple[int, ...]:
    """The common shape of the array arguments (numpy's broadcasting)."""
    shapes = [v.shape for v in values if not isinstance(v, float)]
    try:
        return tuple(np.broadcast_shapes(*shapes))
    except ValueError:
        raise ValueError("%s: shapes %s do not broadcast together"
                         % (", ".join(names), ", ".join(str(s) for s in shapes))) from None


def _common_length(values: List[Any], names: Sequence[str]) -> int:
    lengths = {len(v) for v in values if isinstance(v, list)}
    if len(lengths) > 1:
        raise ValueError("%s: sequences of different lengths %s"
                         % (", ".join(names), sorted(lengths)))
    return lengths.pop()


def over(kind: int, address: int, args: Sequence[Any], names: Sequence[str], n_out: int = 1,
         pset: int = 0, layout: int = 0) -> Tuple[Any, Any]:
    """The C routine at `address` (a _vector kind) over the checked
    arguments: (None, floats) when all are scalars, for the caller's one
    call; else (outputs, values), the outputs arrays (lists without numpy)
    of the broadcast shape."""
    values = [_inputs.reals(a, n) for a, n in zip(args, names)]
    if all(isinstance(v, float) for v in values):
        return None, values
    if np is not None:
        shape = _broadcast(values, names)
        ins = tuple(v if isinstance(v, float) else np.broadcast_to(v, shape) for v in values)
        outs = tuple(np.empty(shape, dtype=np.float64) for _ in range(n_out))
        _vector.apply(kind, address, outs, ins, pset, layout)
        return outs, values
    n = _common_length(values, names)
    ins = tuple(v if isinstance(v, float) else array.array("d", v) for v in values)
    outs = tuple(array.array("d", bytes(8 * n)) for _ in range(n_out))
    _vector.apply(kind, address, outs, ins, pset, layout)
    return tuple(list(o) for o in outs), values


def _map(kind: int, routine: str, args: Sequence[Any], names: Sequence[str], n_out: int = 1,
         pset: int = 0, layout: int = 0) -> Tuple[Any, Any]:
    return over(kind, _lib.address(routine), args, names, n_out, pset, layout)


def phi(z: Reals) -> Any:
    """Phi(z), the standard normal distribution function (error below
    ~1.5e-8 relative, after Hart).

    Parameters
    ----------
    z : float or array_like
        Where to evaluate; arrays in C, element by element.

    Returns
    -------
    float or numpy.ndarray
        A float for a number, a float64 array of z's shape (a list
        without numpy); NaN for NaN.

    Examples
    --------
    >>> round(kzrv.phi(1.0), 10)
    0.8413447461
    """
    outs, values = _map(_vector.KIND_D_D, "kzrv_phid", (z,), ("z",))
    return _lib.kzrv_phid(*values) if outs is None else outs[0]


def _bivariate(routine: str, h: Reals, k: Reals, r: Reals) -> Any:
    outs, values = _map(_vector.KIND_D_DDD, routine, (h, k, r), ("h", "k", "r"))
    return getattr(_lib, routine)(*values) if outs is None else outs[0]


def bvn(h: Reals, k: Reals, r: Reals) -> Any:
    """P(X > h, Y > k) for standard normal X, Y with correlation r: the
    five-point method (errors ~1e-8, up to ~1.3e-7 just below |r| = 0.8).

    Parameters and Returns as for bvnd().

    Examples
    --------
    >>> round(kzrv.bvn(0.0, 0.0, 0.0), 8)
    0.25
    """
    return _bivariate("kzrv_bvn", h, k, r)


def bvnd(h: Reals, k: Reals, r: Reals) -> Any:
    """P(X > h, Y > k) for standard normal X, Y with correlation r: the
    refined model's routine (absolute error below 3e-16, relative about
    1e-13 in the tails).

    Parameters
    ----------
    h, k : float or array_like
        The lower limits.
    r : float or array_like
        The correlation, in [-1, 1].  The three broadcast as numpy does.

    Returns
    -------
    float or numpy.ndarray
        A float for numbers, else a float64 array of the broadcast shape,
        each element bit for bit kzrv_bvnd of its arguments (NaN when one
        is NaN, and for a masked value of a masked array).

    Examples
    --------
    >>> ["%.6f" % p for p in kzrv.bvnd([0.0, 0.5, 1.0], 0.0, 0.5)]
    ['0.333333', '0.226878', '0.127398']
    >>> kzrv.bvnd(float("nan"), 0.0, 0.5)
    nan
    """
    return _bivariate("kzrv_bvnd", h, k, r)


def cdfbvn(h: Reals, k: Reals, r: Reals) -> Any:
    """P(X <= h, Y <= k), correlation r, by the five-point method:
    bvn(-h, -k, r)."""
    return _bivariate("kzrv_cdfbvn", h, k, r)


def tvn(limit: Reals, correl: Reals) -> Any:
    """P(X1 < h1, X2 < h2, X3 < h3) for standard normal X1, X2, X3 with
    limit = (h1, h2, h3) and correl = (rho21, rho31, rho32), absolute error
    below 3e-16 (also as a correlation nears +-1 and for nearly singular
    matrices); NaN where correl is no correlation matrix.  With numpy,
    the last axis of each argument holds the three values and the others
    broadcast: limits of shape (n, 3) with one correl give n values."""
    lim = _inputs.triples(limit, "limit", "(h1, h2, h3)")
    cor = _inputs.triples(correl, "correl", "(rho21, rho31, rho32)")
    if isinstance(lim, list) or (lim.ndim == 1 and cor.ndim == 1):
        return _lib.kzrv_tvnd((ctypes.c_double * 3)(*lim), (ctypes.c_double * 3)(*cor))
    shape = _broadcast([lim[..., 0], cor[..., 0]], ("limit", "correl"))
    u = np.ascontiguousarray(np.broadcast_to(lim, shape + (3,)))
    w = np.ascontiguousarray(np.broadcast_to(cor, shape + (3,)))
    out = np.empty(shape, dtype=np.float64)
    _vector.apply(_vector.KIND_TRIPLE, _lib.address("kzrv_tvnd"), (out,), (u, w), 0, 0)
    return out


# -- the model's probabilities for one set -------------------------------------

def _one(pset: Any, layout: Any) -> Tuple[Sets, Any]:
    sets = _inputs.one_set(pset, with_layout=layout is not None)
    lay = _inputs.layout(layout)
    return sets, lay


def _address(obj: Any) -> int:
    return 0 if obj is None else ctypes.addressof(obj)


def _model(routine: str, at: Reals, name: str, pset: Any, layout: Any) -> Any:
    sets, lay = _one(pset, layout)
    p = sets.pointer()
    outs, values = _map(_vector.KIND_D_DPL, routine, (at,), (name,),
                        pset=sets.address(), layout=_address(lay))
    return getattr(_lib, routine)(values[0], p, lay) if outs is None else outs[0]


def pr(x: Reals, pset: Any, layout: Any = None) -> Any:
    """Party B's response probability at belief x for one set."""
    return _model("kzrv_pr", x, "x", pset, layout)


def pc(q: Reals, pset: Any, layout: Any = None) -> Any:
    """P(a_A > w_A and A acts) at B's response probability q, one set."""
    return _model("kzrv_pc", q, "q", pset, layout)


def pfn(q: Reals, pset: Any, layout: Any = None) -> Any:
    """P(w_A > a_A and A acts) at B's response probability q, one set."""
    return _model("kzrv_pfn", q, "q", pset, layout)


def prior(pset: Any, layout: Any = None) -> float:
    """The prior P(w_A > a_A) of one set."""
    sets, lay = _one(pset, layout)
    return float(_lib.kzrv_prior(sets.pointer(), lay))


def residual(x: Reals, pset: Any, layout: Any = None) -> Any:
    """(r, pr, pa) at belief x for one set: the residual x - posterior,
    B's response probability and the probability that A acts."""
    sets, lay = _one(pset, layout)
    p = sets.pointer()
    outs, values = _map(_vector.KIND_RESID, "kzrv_residual", (x,), ("x",), n_out=3,
                        pset=sets.address(), layout=_address(lay))
    if outs is not None:
        return outs
    out_pr, out_pa = ctypes.c_double(), ctypes.c_double()
    r = _lib.kzrv_residual(values[0], p, lay, ctypes.byref(out_pr), ctypes.byref(out_pa))
    return r, out_pr.value, out_pa.value


def residual_refined(x: float, pset: Any, layout: Any = None) -> float:
    """The refined method's residual at one belief x for one set
    (kzrv_residual_refined)."""
    sets, lay = _one(pset, layout)
    return float(_lib.kzrv_residual_refined(float(x), sets.pointer(), lay, None, None, None))
