"""Every equilibrium of each set through libkzrv's kzrv_equilibria_sets, in
blocks (an interrupt is seen between them): one scan per set, and a
second scan, with room for all, only for a set whose roots overflow its
slots.  The fields are those of libkzrv's equilibria table (_schema)."""
import array
import ctypes
from typing import Any, List, Optional, Tuple

from . import _frames, _inputs, _schema
from ._inputs import Sets, np
from ._loading import reentrant
from ._names import meaning
from ._options import options
from ._record import Equilibria, Root
from ._signatures import Options
from ._solve import address, buffer

_lib = reentrant()

# Slots per set on the first scan (most sets have one to three roots), and
# sets per call: threads work within a block, Python sees an interrupt
# between blocks.
PER_SET = 4
BLOCK = 65536
BLOCK_WITH_SENSITIVITIES = 4096


class InvalidSet(ValueError):
    """A parameter set that fails validation; `code` is its code."""

    def __init__(self, code: int, text: str) -> None:
        super().__init__("invalid parameter set (%d): %s" % (code, text))
        self.code = code


def _scan(n: int, psets: Any, lay: Any, opt: Options, per_set: int,
          sensitivities: bool) -> Tuple[Any, Any, Any, Any]:
    counts = buffer(n, 1, "q")
    values, info = buffer(n * per_set, 5, "d"), buffer(n * per_set, 4, "i")
    sens = buffer(n * per_set, 42, "d") if sensitivities else None
    status = _lib.kzrv_equilibria_sets(
        n, psets, lay, ctypes.byref(opt), per_set, address(counts, ctypes.c_int64),
        address(values, ctypes.c_double), address(info, ctypes.c_int32),
        None if sens is None else address(sens, ctypes.c_double))
    if status != 0:
        raise ValueError("kzrv_equilibria_sets refused its arguments (%d)" % status)
    return counts, values, info, sens


def _flat(buf: Any) -> List[Any]:
    return list(buf.ravel(order="F")) if np is not None else list(buf)


def _block_numpy(sets: Sets, first: int, count: int, lay: Any, opt: Options,
                 sensitivities: bool) -> Tuple[Any, ...]:
    counts, values, info, sens = _scan(count, sets.pointer(first), lay, opt, PER_SET,
                                       sensitivities)
    counts = counts.reshape(count)
    rows = np.maximum(counts, 1)
    owner = np.repeat(np.arange(count), rows)
    k = np.arange(owner.size) - np.repeat(np.cumsum(rows) - rows, rows)
    take = owner * PER_SET + k
    parts = [(values, info, sens)]
    extra = values.shape[1]
    for j in np.flatnonzero(counts > PER_SET):
        more = _scan(1, sets.pointer(first + int(j)), lay, opt, int(counts[j]), sensitivities)
        parts.append(more[1:])
        take[owner == j] = extra + np.arange(int(counts[j]))
        extra += int(counts[j])
    if len(parts) > 1:
        values = np.concatenate([p[0] for p in parts], axis=1)
        info = np.concatenate([p[1] for p in parts], axis=1)
        sens = np.concatenate([p[2] for p in parts], axis=1) if sensitivities else None
    root = np.where(counts[owner] == 0, 0, k + 1).astype(np.int64)
    return (values[:, take], info[:, take], None if sens is None else sens[:, take],
            owner + first, counts[owner].astype(np.int64), root)


def _block_lists(sets: Sets, first: int, count: int, lay: Any, opt: Options,
                 sensitivities: bool) -> Tuple[Any, ...]:
    counts, values, info, sens = _scan(count, sets.pointer(first), lay, opt, PER_SET,
                                       sensitivities)
    out_v, out_i, out_s = array.array("d"), array.array("i"), array.array("d")
    owner, number, root = [], [], []
    for j in range(count):
        c = counts[j]
        v, i, s, base = values, info, sens, j * PER_SET
        if c > PER_SET:
            _, v, i, s = _scan(1, sets.pointer(first + j), lay, opt, c, sensitivities)
            base = 0
        for k in range(max(c, 1)):
            col = base + k
            out_v.extend(v[5 * col:5 * col + 5])
            out_i.extend(i[4 * col:4 * col + 4])
            if sensitivities:
                out_s.extend(s[42 * col:42 * col + 42])
            owner.append(first + j)
            number.append(c)
            root.append(0 if c == 0 else k + 1)
    return out_v, out_i, out_s if sensitivities else None, owner, number, root


def scan_sets(sets: Sets, lay: Any, opt: Options, sensitivities: bool) -> Tuple[_schema.Outputs,
                                                                                Any]:
    """The outputs of every root row of the sets, and each row's set (0-based)."""
    block = BLOCK_WITH_SENSITIVITIES if sensitivities else BLOCK
    pieces = []
    for first in range(0, sets.n, block):
        count = min(block, sets.n - first)
        scan = _block_numpy if np is not None else _block_lists
        pieces.append(scan(sets, first, count, lay, opt, sensitivities))
    if np is not None:
        if not pieces:
            pieces.append((np.empty((5, 0)), np.empty((4, 0), dtype=np.int32),
                           np.empty((42, 0)) if sensitivities else None,
                           np.empty(0, dtype=np.int64), np.empty(0, dtype=np.int64),
                           np.empty(0, dtype=np.int64)))
        joined = [np.concatenate([p[i] for p in pieces], axis=-1)
                  if pieces[0][i] is not None else None for i in range(6)]
    else:
        joined = [None] * 6
        for i in range(6):
            if i == 2 and not sensitivities:
                continue
            joined[i] = array.array("d") if i in (0, 2) else (
                array.array("i") if i == 1 else [])
            for p in pieces:
                joined[i].extend(p[i])
    owner = joined[3]
    row = owner + 1 if np is not None else [j + 1 for j in owner]
    return _schema.Outputs(joined[0], joined[1], joined[2], row, joined[4], joined[5]), owner


def equilibria(psets: Any, tol: float = 1e-10, grid: int = 1000, layout: Any = None, *,
               method: str = "legacy", sensitivities: bool = False, threads: int = 0,
               axis: Optional[int] = None) -> Any:
    """Every equilibrium of each set: the roots of the residual found by
    scanning the beliefs i / grid and refining each sign change
    (libkzrv's kzrv_equilibria_sets).

    Parameters
    ----------
    psets : sequence, mapping, numpy array or pandas DataFrame
        One set or a batch, as for solve() (a DataFrame's other columns
        are carried).
    tol : float
        The root finder's tolerance: a finite number >= 0.
    grid : int
        The intervals of the scan, >= 1; roots closer than a step may be
        missed.
    layout, axis
        As for solve().
    method : {"legacy", "refined"}
        The residual scanned and the refinement, as for solve().
    sensitivities : bool
        Also dx_d<q>, dpr_d<q>, dpa_d<q> of each root (method "refined").
    threads : int
        Threads of the batch, 0 for one per usable core.

    Returns
    -------
    list of Root, Equilibria or pandas.DataFrame
        For one set, its roots in increasing x, each a Root with the
        fields of libkzrv's equilibria table (an empty list when there is
        no root; InvalidSet for an invalid set).  For a batch, an
        Equilibria record of arrays with one element per root (row,
        roots, root, x, pr, pa, prior, residual, status, code, meaning,
        nan_at_0, roots_missed, and the sensitivities); a set without
        roots has one row with roots 0, root 0, NaN x, pr, pa and
        residual, and its status and code.  For a DataFrame, a DataFrame
        with the input's index and carried columns repeated on each row
        of their set.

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
    """
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    lay = _inputs.layout(layout)
    opt = options(tol, threads, method, grid, sensitivities)
    _frames.refuse_clashes(sets, _schema.names(_schema.EQUILIBRIA, sensitivities))
    out, owner = scan_sets(sets, lay, opt, sensitivities)
    columns = _schema.columns(_schema.EQUILIBRIA, out)
    if sets.index is not None:
        return _frames.frame(sets, columns, take=owner)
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
