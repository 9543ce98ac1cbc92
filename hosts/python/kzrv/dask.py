"""Batches on Dask: kzrv.solve and kzrv.equilibria partition by partition.

    import kzrv.dask
    r = kzrv.dask.solve(sets)           # a Dask array (n, 14) or a Dask DataFrame
    kzrv.dask.compute(r)                # a kzrv.Solution of numpy arrays
    e = kzrv.dask.equilibria(sets)      # a Dask DataFrame, one row per root

Each partition is one task, which calls kzrv.solve on its rows with the
threaded batch of libkzrv: the results are those of kzrv.solve on the same
sets, bit for bit, however the sets are partitioned, on however many
threads and workers.  A task carries only its partition and plain options;
the function is found by name, so every worker loads the package (and the
library it carries) as a local import does.  A task whose worker is lost
is run again by Dask and gives the same bits.

Invalid sets (non-finite values included) mark their own rows, as in
kzrv.solve; nothing else in the partition is lost.

threads_per_task: the threads of the batch in one task.  The default
divides the cores of the worker's machine among the Dask threads of every
worker on it (as the scheduler reported them when the graph was built),
at least 1; never more than the cores.
"""
import concurrent.futures
import operator
import os

import dask
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
from dask.base import compute_as_if_collection, tokenize
from dask.highlevelgraph import HighLevelGraph

from . import _inputs
from ._inputs import INT32, INT64
from ._names import PARAMETERS, meaning
from ._reentrant import InvalidSet, Reentrant
from ._solve import solve as _solve_sets

__all__ = ["solve", "equilibria", "compute", "EQUILIBRIUM_COLUMNS"]

NSET = len(PARAMETERS)

# The columns of equilibria(): per row a root of a set; a set without
# roots (invalid, or no sign change on the grid) has one row with root 0,
# NaN values and its code.
EQUILIBRIUM_COLUMNS = ("roots", "root", "x", "pr", "pa", "residual", "code", "meaning")


# -- threads ---------------------------------------------------------------------

def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def _host_slots():
    """Dask threads per host of the cluster of the current client ({} when
    there is none): how many tasks may run at once on each machine."""
    try:
        from distributed import default_client
        client = default_client()
    except (ImportError, ValueError):
        return {}
    slots = {}
    for worker in client.scheduler_info().get("workers", {}).values():
        slots[worker["host"]] = slots.get(worker["host"], 0) + worker["nthreads"]
    return slots


def _task_threads(requested, host_slots):
    """The threads one task gives the batch, on the machine it runs on."""
    cores = _cores()
    if requested is not None:
        return min(requested, cores)
    slots = None
    try:
        from distributed import get_worker
        from distributed.comm import get_address_host
        worker = get_worker()
        state = getattr(worker, "state", worker)
        slots = host_slots.get(get_address_host(worker.address), state.nthreads)
    except (ImportError, ValueError):
        pass
    if slots is None:
        # the local schedulers: a pool of num_workers (default: one per core)
        slots = dask.config.get("num_workers", None) or cores
    return max(1, cores // max(1, slots))


def _threads_argument(value):
    if value is None:
        return None
    return _inputs.integer(value, "threads_per_task", 1, INT32[1])


# -- inputs ----------------------------------------------------------------------

def _is_frame(value):
    return isinstance(value, dd.DataFrame)


def _rows(x, axis):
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
    if len(x.chunks[1]) > 1:
        x = x.rechunk({1: NSET})
    return x


def _frame_columns(df):
    missing = [p for p in PARAMETERS if p not in df.columns]
    if missing:
        raise ValueError("sets: expected a Dask DataFrame with the columns %s; missing: %s"
                         % (", ".join(PARAMETERS), ", ".join(missing)))
    return [c for c in df.columns if c not in PARAMETERS]


def _not_dask(sets):
    return TypeError("sets: expected a Dask array of shape (n, %d) or a Dask DataFrame with "
                     "the columns %s, got %s (kzrv.solve takes sets in memory)"
                     % (NSET, ", ".join(PARAMETERS), type(sets).__name__))


# -- solve -----------------------------------------------------------------------

def solve(sets, tol=1e-10, *, method="legacy", sensitivities=False, threads_per_task=None,
          layout=None, axis=None):
    """kzrv.solve over a Dask collection, lazily, one task per partition.

    sets: a Dask array of shape (n, 14), one set a row, chunked by rows
    (axis=0 for one set a column; a (14, 14) array needs axis), or a Dask
    DataFrame with a column per quantity (its other columns are carried
    through, before the results).  tol, method, sensitivities and layout
    (arrays only) as for kzrv.solve; threads_per_task as in the module's
    help.

    Returns, for an array, a kzrv.Solution (SolutionWithSensitivities)
    whose fields are Dask arrays chunked as the rows (dx, dpr, dpa of
    shape (n, 14)); compute() gives the Solution kzrv.solve gives.  For a
    DataFrame, a Dask DataFrame with the same index and divisions: the
    carried columns, then kzrv.solve's columns.  Arguments are checked
    here, before anything runs."""
    threads = _threads_argument(threads_per_task)
    options = dict(tol=tol, method=method, sensitivities=sensitivities)
    if _is_frame(sets):
        if layout is not None:
            raise ValueError("layout: sets given by name are in the standard order; "
                             "give no layout")
        if axis is not None:
            raise ValueError("axis: given only for a two-dimensional array, not for a "
                             "DataFrame")
        return _solve_frame(sets, options, threads)
    if isinstance(sets, da.Array):
        x = _rows(sets, axis)
        if layout is not None:
            options["layout"] = list(_inputs.layout(layout))
        return _solve_array(x, options, threads)
    raise _not_dask(sets)


def _solve_block(block, options, threads, host_slots):
    """One block's kzrv.Solution (a task): its rows are the sets."""
    return _solve_sets(block, threads=_task_threads(threads, host_slots), axis=1, **options)


def _solve_array(x, options, threads):
    meta = _solve_sets(np.empty((0, NSET), dtype=x.dtype), axis=1, **options)
    token = tokenize(x, options, threads)
    name = "kzrv-solve-" + token
    slots = _host_slots()
    layer = {(name, i): (_solve_block, (x.name, i, 0), options, threads, slots)
             for i in range(x.numblocks[0])}
    solved = HighLevelGraph.from_collections(name, layer, dependencies=[x])
    fields = []
    for k, (field, empty) in enumerate(zip(meta._fields, meta)):
        fname = "kzrv-%s-%s" % (field, token)
        wide = empty.ndim == 2
        take = {((fname, i, 0) if wide else (fname, i)): (operator.getitem, (name, i), k)
                for i in range(x.numblocks[0])}
        graph = HighLevelGraph(dict(solved.layers, **{fname: take}),
                               dict(solved.dependencies, **{fname: {name}}))
        chunks = (x.chunks[0], (NSET,)) if wide else (x.chunks[0],)
        fields.append(da.Array(graph, fname, chunks, meta=empty))
    return type(meta)(*fields)


def _solve_partition(part, carried, options, threads, host_slots):
    solved = _solve_sets(part[list(PARAMETERS)], threads=_task_threads(threads, host_slots),
                         **options)
    return pd.concat([part[carried], solved], axis=1) if carried else solved


def _solve_frame(df, options, threads):
    carried = _frame_columns(df)
    meta_solved = _solve_sets(df._meta[list(PARAMETERS)], **options)
    clash = [c for c in carried if c in meta_solved.columns]
    if clash:
        raise ValueError("sets: the columns %s would be overwritten by the results; rename "
                         "them" % ", ".join(map(str, clash)))
    meta = pd.concat([df._meta[carried], meta_solved], axis=1) if carried else meta_solved
    return df.map_partitions(_solve_partition, carried, options, threads, _host_slots(),
                             meta=meta, token="kzrv-solve-" + tokenize(df, options, threads))


def compute(result, **kwargs):
    """A lazy kzrv.dask.solve result computed: the kzrv.Solution of numpy
    arrays for an array, the pandas DataFrame for a DataFrame.  The fields
    of an array's result come in one piece per partition (the task's whole
    Solution), not one per field and partition.  kwargs go to the
    scheduler (dask.compute)."""
    if not (isinstance(result, tuple) and hasattr(result, "_fields")):
        return dask.compute(result, **kwargs)[0]
    solved = {dep for f in result for dep in f.dask.dependencies[f.name]}
    if len(solved) != 1 or not next(iter(solved)).startswith("kzrv-solve-"):
        return type(result)(*dask.compute(*result, **kwargs))
    name = solved.pop()
    keys = [(name, i) for i in range(result[0].numblocks[0])]
    graph = HighLevelGraph({n: result[0].dask.layers[n] for n in result[0].dask.layers
                            if n != result[0].name},
                           {n: d for n, d in result[0].dask.dependencies.items()
                            if n != result[0].name})
    blocks = compute_as_if_collection(da.Array, graph, keys, **kwargs)
    return type(result)(*(np.concatenate([b[k] for b in blocks]) if blocks else f._meta
                          for k, f in enumerate(result)))


# -- equilibria --------------------------------------------------------------------

def _derivative_columns(sensitivities):
    """dx_d<name>, dpr_d<name>, dpa_d<name>: the columns of kzrv.solve's
    DataFrame with sensitivities."""
    if not sensitivities:
        return []
    return ["%s_d%s" % (d, p) for d in ("dx", "dpr", "dpa") for p in PARAMETERS]


def _empty_equilibria(index, sensitivities):
    columns = {"roots": np.empty(0, np.int64), "root": np.empty(0, np.int64)}
    for c in ("x", "pr", "pa", "residual"):
        columns[c] = np.empty(0)
    columns["code"] = np.empty(0, np.int32)
    columns["meaning"] = np.empty(0, object)
    for c in _derivative_columns(sensitivities):
        columns[c] = np.empty(0)
    return pd.DataFrame(columns, index=index[:0])


def _set_roots(values, options):
    """(code, roots) of one set: roots a list of kzrv.Root (with
    sensitivities kzrv.RootWithSensitivities)."""
    try:
        return 1, Reentrant().equilibria(values, **options)
    except InvalidSet as exc:
        return exc.code, []


def _equilibria_partition(part, named, options, threads, host_slots):
    """One partition's equilibria (a task): a row per root, keyed by the
    set's index."""
    if named:
        sets = _inputs.parameter_sets(part[list(PARAMETERS)]).values.T
    else:
        sets = part.to_numpy(dtype=np.float64)
    workers = _task_threads(threads, host_slots)
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        found = list(pool.map(lambda s: _set_roots(s, options), sets))
    derivatives = options.get("sensitivities", False)
    keys, rows = [], []
    nan = [float("nan")] * NSET
    for key, (code, roots) in zip(part.index, found):
        for k, r in enumerate(roots or [None]):
            keys.append(key)
            row = [len(roots), k + 1 if r is not None else 0]
            row += [float("nan")] * 4 if r is None else list(r[:4])
            row += [code, meaning(code)]
            if derivatives:
                for d in range(3):
                    row += nan if r is None else list(r[4 + d])
            rows.append(row)
    index_name = part.index.name if named else "row"
    empty = _empty_equilibria(part.index.rename(index_name), derivatives)
    if not keys:
        return empty
    columns = list(zip(*rows))
    return pd.DataFrame({c: np.array(v, dtype=empty[c].dtype)
                         for c, v in zip(empty.columns, columns)},
                        index=pd.Index(keys, name=index_name, dtype=part.index.dtype))


def equilibria(sets, tol=1e-10, grid=1000, *, method="legacy", sensitivities=False,
               threads_per_task=None, layout=None, axis=None):
    """kzrv.equilibria over a Dask collection, lazily, one task per
    partition: a Dask DataFrame with a row per root of each set (columns
    EQUILIBRIUM_COLUMNS: the set's number of roots, the root's number from
    1, x, pr, pa, residual, the validation code and its meaning; with
    sensitivities the derivatives as columns dx_d<name>, dpr_d<name>,
    dpa_d<name>).  A set without roots, invalid or with no sign change on
    the grid, has one row with root 0 and NaN values.

    The rows are keyed by the set: the input's index for a DataFrame, the
    row number (index "row", from 0) for an array, whose chunk sizes must
    be known.  sets, layout and axis as for solve(); tol, grid, method and
    sensitivities as for kzrv.equilibria.  The sets of a partition are
    scanned on threads_per_task threads."""
    threads = _threads_argument(threads_per_task)
    # the checks of kzrv.solve for tol, method and sensitivities, and grid's
    _solve_sets(np.empty((0, NSET)), tol, method=method, sensitivities=sensitivities, axis=1)
    options = dict(tol=tol, grid=_inputs.integer(grid, "grid", 1, INT64[1]), method=method,
                   sensitivities=sensitivities)
    if _is_frame(sets):
        if layout is not None or axis is not None:
            raise ValueError("%s: not for a DataFrame (sets given by name)"
                             % ("layout" if layout is not None else "axis"))
        _frame_columns(sets)
        frame, named = sets, True
        _inputs.parameter_sets(sets._meta[list(PARAMETERS)])
    elif isinstance(sets, da.Array):
        x = _rows(sets, axis)
        if any(np.isnan(c) for c in x.chunks[0]):
            raise ValueError("sets: the chunk sizes of the array are unknown (call "
                             "compute_chunk_sizes() first): rows are keyed by number")
        if layout is not None:
            options["layout"] = list(_inputs.layout(layout))
        _inputs.parameter_sets(np.empty((0, NSET), dtype=x.dtype), axis=1)
        frame, named = x.to_dask_dataframe(columns=["v%d" % i for i in range(NSET)]), False
    else:
        raise _not_dask(sets)
    index = frame._meta.index if named else frame._meta.index.rename("row")
    token = tokenize(frame, options, threads)
    return frame.map_partitions(_equilibria_partition, named, options, threads, _host_slots(),
                                meta=_empty_equilibria(index, sensitivities),
                                token="kzrv-equilibria-" + token)
