#!/usr/bin/env python3
"""kzrv.dask on a LocalCluster of k worker processes against one process,
on the same seeded sets, at the same number of threads.

    dask_scaling.py [--sets 1e7] [--workers 2] [--threads 4] [--rows 1e5,1e6]
                    [--repeat 2]

One process: kzrv.solve on all the sets at k * t threads.  The cluster, in
two shapes of k * t threads: k workers of one Dask thread, each task on t
threads of the batch ("k x 1 x t"), and k workers of t Dask threads, each
task on one ("k x t x 1").  For each partition size (rows) the times are:

  one       kzrv.solve on all sets in one process at k * t threads;
  solve     sets already on the workers (generated there), results kept
            there: the solve, the scheduler and the tasks' own costs;
  numbers   the same, then the numeric fields sent to the client;
  all       kzrv.dask.compute: every field sent, a partition's in one piece,
            the names (status, meaning) as Python strings;
  scatter   sets made in the client and sent to the workers by
            da.from_array, every field gathered.

Efficiency is one over solve, each the best of --repeat runs taken in turn
(the machine's load meets both alike).  The threaded batch alone
(kzrv.Reentrant().solve_threaded, no Python per set) is printed first.  Needs
the package kzrv installed, with Dask.
"""
import argparse
import time

import numpy as np

import kzrv
import kzrv.dask


def seeded_block(first, rows, seed):
    """Valid parameter sets first .. first + rows of the seeded stream: rows
    of a generator seeded by (seed, first), so that any partition of the
    same rows gives the same sets."""
    rng = np.random.default_rng([seed, first])
    b = rng.uniform(-1.0, 1.0, (rows, 3, 3))
    s = b @ b.transpose(0, 2, 1) + 0.1 * np.eye(3)
    s /= s[:, 1, 1][:, None, None]
    out = np.empty((rows, 14))
    out[:, 0:4] = rng.uniform(-1.0, 1.0, (rows, 4))             # msa mva maa mwa
    out[:, 4:9] = np.stack([s[:, 0, 0], s[:, 0, 1], s[:, 0, 2], s[:, 1, 2], s[:, 2, 2]], 1)
    out[:, 9:12] = rng.uniform(-1.0, 1.0, (rows, 3))            # mcb mvb mwb
    out[:, 11] += rng.uniform(0.0, 0.5, rows)
    out[:, 12] = rng.uniform(0.2, 2.0, rows)                    # svvb
    out[:, 13] = rng.uniform(-0.9, 0.9, rows) * np.sqrt(out[:, 12])
    return out


SEED_ROWS = 100000  # the stream is made in pieces of this many rows


def _block(block_info=None, seed=0):
    loc = block_info[None]["array-location"][0]
    return seeded_sets_range(loc[0], loc[1], seed)


def seeded_sets_range(lo, hi, seed):
    """Rows lo .. hi of the seeded stream, made in pieces of SEED_ROWS rows
    (the same rows whatever the range they are asked in)."""
    parts = []
    for f in range(lo - lo % SEED_ROWS, hi, SEED_ROWS):
        piece = seeded_block(f, SEED_ROWS, seed)
        parts.append(piece[max(lo - f, 0):min(hi - f, SEED_ROWS)])
    return np.concatenate(parts)


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sets", type=float, default=1e7)
    p.add_argument("--workers", type=int, default=2)
    p.add_argument("--threads", type=int, default=4)
    p.add_argument("--rows", default="1e4,1e5,1e6")
    p.add_argument("--repeat", type=int, default=2)
    p.add_argument("--seed", type=int, default=20261222)
    a = p.parse_args()
    n, k, t = int(a.sets), a.workers, a.threads
    sizes = [int(float(r)) for r in a.rows.split(",")]

    import dask
    import dask.array as da
    from distributed import Client, LocalCluster, wait

    sets = seeded_sets_range(0, n, a.seed)
    want = kzrv.solve(sets, threads=k * t).x.view(np.uint64)
    raw = best(lambda: kzrv.Reentrant().solve_threaded(sets.T, threads=k * t), a.repeat)
    print("%d sets at %d threads; the threaded batch alone in one process: %.2f s"
          % (n, k * t, raw))
    print("%-8s %8s %6s %8s %8s %6s %8s %8s %8s" % (
        "cluster", "rows", "tasks", "one s", "solve s", "eff", "numbers", "all s",
        "scatter"))
    dask.config.set({"distributed.worker.memory.target": False,
                     "distributed.worker.memory.spill": False})
    numbers = ("x", "pr", "pa", "prior", "residual", "code", "bracketed", "nan_at_zero")
    for shape, nthreads, per_task in (("%dx1x%d" % (k, t), 1, t), ("%dx%dx1" % (k, t), t, 1)):
        with LocalCluster(n_workers=k, threads_per_worker=nthreads, processes=True,
                          memory_limit=0, dashboard_address=None, silence_logs=40) as cluster, \
                Client(cluster) as client:
            client.wait_for_workers(k)
            for rows in sizes:
                chunks = (rows, 14)
                x = da.map_blocks(_block, chunks=(tuple(_split(n, rows)), (14,)), dtype=float,
                                  seed=a.seed)
                x = x.persist()
                wait(x)

                def on_workers():
                    r = kzrv.dask.solve(x, threads_per_task=per_task).x.persist()
                    wait(r)
                    del r

                def gathered(fields):
                    r = kzrv.dask.solve(x, threads_per_task=per_task)
                    return dask.compute(*(getattr(r, f) for f in fields))

                def scattered():
                    y = da.from_array(sets, chunks=chunks)
                    return kzrv.dask.compute(kzrv.dask.solve(y, threads_per_task=per_task))

                # one process and the cluster in turn, so that both meet the
                # same load of the machine
                one, solve_s = [], []
                for _ in range(a.repeat):
                    one.append(best(lambda: kzrv.solve(sets, threads=k * t), 1))
                    solve_s.append(best(on_workers, 1))
                one, solve_s = min(one), min(solve_s)
                numbers_s = best(lambda: gathered(numbers), a.repeat)
                all_s = best(lambda: kzrv.dask.compute(
                    kzrv.dask.solve(x, threads_per_task=per_task)), 1)
                scatter_s = best(scattered, 1)
                got = gathered(("x",))[0]
                assert np.array_equal(got.view(np.uint64), want), "not the same bits"
                print("%-8s %8d %6d %8.2f %8.2f %6.2f %8.2f %8.2f %8.2f"
                      % (shape, rows, x.numblocks[0], one, solve_s, one / solve_s, numbers_s,
                         all_s, scatter_s), flush=True)
                del x, got
    return 0


def _split(n, rows):
    out = [rows] * (n // rows)
    if n % rows:
        out.append(n % rows)
    return out


if __name__ == "__main__":
    raise SystemExit(main())
