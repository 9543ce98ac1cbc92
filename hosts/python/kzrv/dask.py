"""Batches on Dask: kzrv.solve and kzrv.equilibria partition by partition.

    import kzrv.dask
    r = kzrv.dask.solve(sets)           # a Dask array (n, 14) or a Dask DataFrame
    kzrv.dask.compute(r)                # a kzrv.Solution of numpy arrays (for an array)
    e = kzrv.dask.equilibria(sets)      # a Dask DataFrame, one row a root
    c = kzrv.dask.equilibria(sets, certified=True)  # one row a certified item

Each partition is one task, which calls kzrv.solve (kzrv.equilibria) on its
rows with the threaded batch of libkzrv: the results are those of
kzrv.solve on the same sets, bit for bit, however the sets are
partitioned, on however many threads and workers.  The fields are those of
libkzrv's tables, after the carried columns of a DataFrame (its index and
its other columns), and `row` is the set's number in the whole collection,
counting from 1: a partition learns where it starts from the lengths of
the partitions before it, so the keys are unique and join back to the
input however it was read (dd.read_csv restarts its index in every block).

A task carries only its partition and plain options; the function is found
by name, so every worker loads the package (and the library it carries) as
a local import does.  A task whose worker is lost is run again by Dask and
gives the same bits.  Invalid sets (non-finite values included) mark their
own rows, as in kzrv.solve.

threads_per_task: the threads of the batch in one task.  The default
divides the cores of the worker's machine among the Dask threads of every
worker on it (as the scheduler reported them when the graph was built),
at least 1 (kzrv._slots).
"""
import math
import operator
from typing import Any, Dict, List, Optional, Tuple

import dask
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
from dask.base import compute_as_if_collection, tokenize
from dask.dataframe.core import new_dd_object
from dask.highlevelgraph import HighLevelGraph

from . import _certified, _inputs, _schema
from ._equilibria import equilibria as _equilibria_sets, refuse_other_scan
from ._inputs import INT32
from ._names import PARAMETERS
from ._options import options as _checked_options
from ._record import Solution
from ._slots import host_slots as _host_slots, task_threads as _task_threads
from ._solve import solve as _solve_sets
from ._types import Method, Selection

__all__ = ["solve", "equilibria", "compute", "EQUILIBRIUM_COLUMNS", "CERTIFIED_COLUMNS"]

NSET = len(PARAMETERS)

# The fields of equilibria() after the carried columns (libkzrv's table).
EQUILIBRIUM_COLUMNS: Tuple[str, ...] = _schema.names(_schema.EQUILIBRIA)
# The fields of equilibria(certified=True) after the carried columns.
CERTIFIED_COLUMNS: Tuple[str, ...] = _schema.names(_schema.CERTIFIED)


def _threads_argument(value: Any) -> Optional[int]:
    if value is None:
        return None
    return _inputs.integer(value, "threads_per_task", 1, INT32[1])


# -- inputs ----------------------------------------------------------------------

def _rows(x: Any, axis: Optional[int]) -> Any:
    """A Dask array of sets as (n, 14), one chunk across the 14 values."""
    if x.ndim != 2:
        raise ValueError("sets: expected a Dask array of shape (n, %d), got %d dimensions"
                         % (NSET, x.ndim))
    if axis is not None and axis not in (0, 1):
        raise ValueError("axis: expected 0 (one set a column) or 1 (one set a row), got %r"
                         % (axis,))
    if axis is None:
        if x.shape == (NSET, NSET):
            raise ValueError("sets: a (%d, %d) array holds its sets as rows or as columns: "
                             "say which with axis=1 (one set a row) or axis=0 (a column)"
                             % (NSET, NSET))
        axis = 1
    if axis == 0:
        x = x.T
    if x.shape[1] != NSET:
        raise ValueError("sets: expected a Dask array of shape (n, %d), one set a row, got "
                         "shape %s" % (NSET, x.shape))
    if x.dtype.kind not in "iuf":
        raise TypeError("sets: expected real numbers, got an array of dtype %s" % x.dtype)
    if any(math.isnan(c) for c in x.chunks[0]):
        raise ValueError("sets: the chunk sizes of the array are unknown (call "
                         "compute_chunk_sizes() first): rows are numbered")
    if len(x.chunks[1]) > 1:
        x = x.rechunk({1: NSET})
    return x


def _first_rows(chunks: Tuple[int, ...]) -> List[int]:
    """The number, from 1, of the first set of each chunk."""
    first, out = 1, []
    for c in chunks:
        out.append(first)
        first += c
    return out


def _check_frame(df: Any) -> None:
    missing = [p for p in PARAMETERS if p not in df.columns]
    if missing:
        raise ValueError("sets: expected a Dask DataFrame with the columns %s; missing: %s"
                         % (", ".join(PARAMETERS), ", ".join(missing)))


def _not_dask(sets: Any) -> TypeError:
    return TypeError("sets: expected a Dask array of shape (n, %d) or a Dask DataFrame with "
                     "the columns %s, got %s (kzrv.solve takes sets in memory)"
                     % (NSET, ", ".join(PARAMETERS), type(sets).__name__))


def _no_layout_or_axis(layout: Any, axis: Any) -> None:
    if layout is not None:
        raise ValueError("layout: sets given by name are in the standard order; give no layout")
    if axis is not None:
        raise ValueError("axis: given only for a two-dimensional array, not for a DataFrame")


def _renumbered(frame: Any, first: int) -> Any:
    """A partition's result with `row` counted from the partition's first set."""
    if first != 1 and len(frame):
        frame = frame.copy()
        frame["row"] = frame["row"].to_numpy() + (first - 1)
    return frame


def _by_partition(df: Any, func: Any, args: Tuple[Any, ...], meta: Any, prefix: str) -> Any:
    """func(partition, first row, *args) for every partition of df, lazily:
    the first row of partition i is 1 plus the lengths of partitions
    0 .. i - 1, a chain of small tasks beside the partitions' own."""
    token = tokenize(df, func, args)
    lengths, firsts, name = ("kzrv-length-" + token, "kzrv-first-" + token, prefix + token)
    length_layer = {(lengths, i): (len, (df._name, i)) for i in range(df.npartitions)}
    first_layer: Dict[Any, Any] = {}
    for i in range(df.npartitions):
        first_layer[(firsts, i)] = 1 if i == 0 else (operator.add, (firsts, i - 1),
                                                    (lengths, i - 1))
    layer = {(name, i): (func, (df._name, i), (firsts, i)) + args
             for i in range(df.npartitions)}
    graph = HighLevelGraph(
        dict(df.dask.layers, **{lengths: length_layer, firsts: first_layer, name: layer}),
        dict(df.dask.dependencies, **{lengths: {df._name}, firsts: {lengths},
                                      name: {df._name, firsts}}))
    return new_dd_object(graph, name, meta, df.divisions)


def _by_block(x: Any, func: Any, opts: Dict[str, Any], threads: Optional[int],
              prefix: str) -> Tuple[str, str, Any]:
    """func(block, first row, opts, threads, slots) for every block of rows
    of the array x, lazily (the first rows known from the chunks): the
    layer's name, its token and its graph."""
    token = tokenize(x, opts, threads)
    name = prefix + token
    slots = _host_slots()
    firsts = _first_rows(x.chunks[0])
    layer = {(name, i): (func, (x.name, i, 0), firsts[i], opts, threads, slots)
             for i in range(x.numblocks[0])}
    return name, token, HighLevelGraph.from_collections(name, layer, dependencies=[x])


# -- solve -----------------------------------------------------------------------

# select "follow" on a DataFrame: each row carries its start set in these
# columns (start_msa, ..., start_svwb) and the start's x* in start_x.
START_PREFIX = "start_"


def _solve_rows(part: Any, **opts: Any) -> Any:
    """kzrv.solve of a partition; for select "follow", from the start set
    and x* its rows carry."""
    if opts.get("select") != "follow" or not isinstance(part, pd.DataFrame):
        return _solve_sets(part, **opts).to_frame()
    starts = part[[START_PREFIX + q for q in PARAMETERS]]
    starts = starts.rename(columns=lambda c: c[len(START_PREFIX):])
    x0 = part[START_PREFIX + "x"].to_numpy(dtype=np.float64, na_value=np.nan)
    return _solve_sets(part, start=(starts, x0), **opts).to_frame()


def solve(sets: Any, tol: float = 1e-10, *, method: Optional[Method] = None,
          select: Optional[Selection] = None, sensitivities: bool = False,
          threads_per_task: Optional[int] = None, layout: Any = None,
          axis: Optional[int] = None) -> Any:
    """kzrv.solve over a Dask collection, lazily, one task per partition.

    Parameters
    ----------
    sets : dask.array.Array or dask.dataframe.DataFrame
        An array of shape (n, 14), one set a row, chunked by rows, with
        known chunk sizes (axis=0 for one set a column; a (14, 14) array
        needs axis), or a DataFrame with a column per quantity (its other
        columns are carried, before the results).
    tol, method, select, sensitivities, layout, axis
        As for kzrv.solve (layout and axis for arrays only).  For select
        "follow" (DataFrames), each row carries its start set in the columns
        start_msa, ..., start_svwb and its x* in start_x.
    threads_per_task : int, optional
        The threads of the batch in one task (see the module's help).

    Returns
    -------
    kzrv.Solution or dask.dataframe.DataFrame
        For an array, a Solution whose fields are Dask arrays chunked as
        the rows (compute() gives what kzrv.solve gives); for a DataFrame,
        a Dask DataFrame with the same index and divisions: the carried
        columns, then the fields of libkzrv's solve table, `row` numbering
        the sets of the whole collection from 1.  Arguments are checked
        here, before anything runs.
    """
    threads = _threads_argument(threads_per_task)
    _checked_options(tol, 0, method, sensitivities=sensitivities, select=select)
    opts: Dict[str, Any] = dict(tol=tol, method=method, select=select,
                                sensitivities=sensitivities)
    if isinstance(sets, dd.DataFrame):
        _no_layout_or_axis(layout, axis)
        _check_frame(sets)
        if select == "follow":
            missing = [c for c in [START_PREFIX + q for q in PARAMETERS] + [START_PREFIX + "x"]
                       if c not in sets.columns]
            if missing:
                raise ValueError("sets: select 'follow' needs the start columns; %s is missing"
                                 % missing[0])
        meta = _solve_rows(sets._meta, **opts)
        return _by_partition(sets, _solve_partition, (opts, threads, _host_slots()), meta,
                             "kzrv-solve-")
    if isinstance(sets, da.Array):
        x = _rows(sets, axis)
        if layout is not None:
            opts["layout"] = list(_inputs.layout(layout))
        return _solve_array(x, opts, threads)
    raise _not_dask(sets)


def _solve_partition(part: Any, first: int, opts: Dict[str, Any], threads: Optional[int],
                     slots: Dict[str, int]) -> Any:
    """One partition's solve (a task)."""
    return _renumbered(_solve_rows(part, threads=_task_threads(threads, slots), **opts), first)


def _solve_block(block: Any, first: int, opts: Dict[str, Any], threads: Optional[int],
                 slots: Dict[str, int]) -> Solution:
    """One block's kzrv.Solution (a task): its rows are the sets."""
    got = _solve_sets(block, threads=_task_threads(threads, slots), axis=1, **opts)
    values = list(got)
    values[got._fields.index("row")] = got.row + (first - 1)
    return Solution(got._fields, values)


def _solve_array(x: Any, opts: Dict[str, Any], threads: Optional[int]) -> Solution:
    meta = _solve_sets(np.empty((0, NSET), dtype=x.dtype), axis=1, **opts)
    name, token, solved = _by_block(x, _solve_block, opts, threads, "kzrv-solve-")
    fields = []
    for k, (field, empty) in enumerate(zip(meta._fields, meta)):
        fname = "kzrv-%s-%s" % (field, token)
        take = {(fname, i): (operator.getitem, (name, i), k) for i in range(x.numblocks[0])}
        graph = HighLevelGraph(dict(solved.layers, **{fname: take}),
                               dict(solved.dependencies, **{fname: {name}}))
        fields.append(da.Array(graph, fname, (x.chunks[0],), meta=empty))
    return Solution(meta._fields, fields)


def compute(result: Any, **kwargs: Any) -> Any:
    """A lazy kzrv.dask result computed: the kzrv.Solution of numpy arrays
    for an array's solve, the pandas DataFrame for a DataFrame.  The fields
    of an array's result come in one piece per partition (the task's whole
    Solution), not one per field and partition.  kwargs go to the
    scheduler (dask.compute)."""
    if not isinstance(result, Solution):
        return dask.compute(result, **kwargs)[0]
    first = result[0]
    solved = set(first.dask.dependencies[first.name])
    if len(solved) != 1 or not next(iter(solved)).startswith("kzrv-solve-"):
        return Solution(result._fields, dask.compute(*result, **kwargs))
    name = solved.pop()
    keys = [(name, i) for i in range(first.numblocks[0])]
    graph = HighLevelGraph({n: first.dask.layers[n] for n in first.dask.layers
                            if n != first.name},
                           {n: d for n, d in first.dask.dependencies.items() if n != first.name})
    blocks = compute_as_if_collection(da.Array, graph, keys, **kwargs)
    return Solution(result._fields, [np.concatenate([b[k] for b in blocks]) if blocks
                                     else f._meta for k, f in enumerate(result)])


# -- equilibria --------------------------------------------------------------------

def _equilibria_partition(part: Any, first: int, opts: Dict[str, Any], threads: Optional[int],
                          slots: Dict[str, int]) -> Any:
    """One partition's equilibria (a task): a row per root."""
    got = _equilibria_sets(part, threads=_task_threads(threads, slots), **opts)
    return _renumbered(got.to_frame(), first)


def _equilibria_block(block: Any, first: int, opts: Dict[str, Any], threads: Optional[int],
                      slots: Dict[str, int]) -> Any:
    """One block's equilibria as a DataFrame indexed by the set's position."""
    got = _equilibria_sets(block, threads=_task_threads(threads, slots), axis=1, **opts)
    frame = got.to_frame()
    frame["row"] = frame["row"].to_numpy() + (first - 1)
    frame.index = pd.Index(frame["row"].to_numpy() - 1)
    return frame


def equilibria(sets: Any, tol: Optional[float] = None, grid: Optional[int] = None, *,
               method: Optional[str] = None, sensitivities: bool = False,
               threads_per_task: Optional[int] = None, layout: Any = None,
               axis: Optional[int] = None, certified: bool = False,
               max_intervals: Optional[int] = None, max_seconds: Optional[float] = None) -> Any:
    """kzrv.equilibria over a Dask collection, lazily, one task per partition.

    Parameters
    ----------
    sets : dask.array.Array or dask.dataframe.DataFrame
        As for solve().
    tol, grid, method, sensitivities, layout, axis
        As for kzrv.equilibria (layout and axis for arrays only).
    threads_per_task : int, optional
        The threads of the batch in one task.
    certified, max_intervals, max_seconds
        As for kzrv.equilibria: the items of the certified scan
        (CERTIFIED_COLUMNS), one row an item, (row, item) unique in the
        whole collection.  The optional component libkzrv_certified is
        needed here and on every worker.

    Returns
    -------
    dask.dataframe.DataFrame
        One row a root: the carried columns (a DataFrame's index and other
        columns, repeated on each row of their set), then the fields of
        libkzrv's equilibria table (EQUILIBRIUM_COLUMNS).  A set without
        roots has one row with roots 0 and root 0.  (row, root) is unique
        in the whole collection; an array's result is indexed by the set's
        position from 0.
    """
    threads = _threads_argument(threads_per_task)
    refuse_other_scan(certified, tol=tol, grid=grid, method=method, sensitivities=sensitivities,
                      max_intervals=max_intervals, max_seconds=max_seconds)
    if certified:
        _certified.certified_options(_certified.certified(), 0, max_intervals, max_seconds)
    else:
        _checked_options(tol, 0, method, grid, sensitivities, optional_tol=True)
    opts: Dict[str, Any] = dict(tol=tol, grid=grid, method=method, sensitivities=sensitivities,
                                certified=certified, max_intervals=max_intervals,
                                max_seconds=max_seconds)
    if isinstance(sets, dd.DataFrame):
        _no_layout_or_axis(layout, axis)
        _check_frame(sets)
        meta = _equilibria_sets(sets._meta, **opts).to_frame()
        return _by_partition(sets, _equilibria_partition, (opts, threads, _host_slots()), meta,
                             "kzrv-equilibria-")
    if isinstance(sets, da.Array):
        x = _rows(sets, axis)
        if layout is not None:
            opts["layout"] = list(_inputs.layout(layout))
        meta = _equilibria_block(np.empty((0, NSET), dtype=x.dtype), 1, opts, 1, {})
        name, _, graph = _by_block(x, _equilibria_block, opts, threads, "kzrv-equilibria-")
        return new_dd_object(graph, name, meta, (None,) * (x.numblocks[0] + 1))
    raise _not_dask(sets)
