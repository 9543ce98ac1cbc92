"""kzrv.dask on a real multi-process cluster: the results of kzrv.solve and
kzrv.equilibria bit for bit, however the sets are partitioned, and after a
worker is killed in the middle of a run.

Run with the package installed (tests/bindings/python/make_venv.py) and the
tests directory on the path:
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_dask
"""
import os
import pickle
import signal
import time
import unittest

import dask
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
from distributed import Client, LocalCluster

import kzrv
import kzrv.dask
from kzrv import _loading
from support import VALID, RandomSets, read_inc

P = list(kzrv.PARAMETERS)
nan, inf = float("nan"), float("inf")
TIMEOUT = 600  # seconds; a loaded machine is slow, never a failure

# Sets that are invalid for each reason the batch meets (one non-finite
# value of each kind, a correlation beyond 1) and a valid one.
INVALID = [VALID[:4] + [nan] + VALID[5:], VALID[:11] + [inf] + VALID[12:],
           VALID[:13] + [-inf], VALID[:13] + [2.0]]


def table(n, seed=20261222):
    """n seeded valid sets with the invalid ones spread among them."""
    rows = RandomSets(seed).table(n)
    for k, bad in enumerate(INVALID):
        rows[(k * 7919) % n] = list(bad)
    return np.array(rows)


def words(a):
    """Floats as their bits (NaNs and signed zeros compared exactly)."""
    a = np.asarray(a)
    return a.view(np.uint64) if a.dtype == np.float64 else a


CLUSTER = {}


def setUpModule():
    """A LocalCluster of two worker processes with two threads each, for
    every test of the module."""
    dask.config.set({"distributed.comm.timeouts.connect": "60s",
                     "distributed.scheduler.allowed-failures": 5})
    cluster = LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                           dashboard_address=None, silence_logs=40)
    CLUSTER.update(cluster=cluster, client=Client(cluster))
    CLUSTER["client"].wait_for_workers(2, timeout=TIMEOUT)


def tearDownModule():
    CLUSTER["client"].close()
    CLUSTER["cluster"].close()


class Cluster(unittest.TestCase):
    def setUp(self):
        self.client = CLUSTER["client"]
        self.client.wait_for_workers(2, timeout=TIMEOUT)

    def assertSameSolution(self, got, want):
        self.assertEqual(type(got), type(want))
        for field in want._fields:
            g, w = getattr(got, field), getattr(want, field)
            self.assertIsInstance(g, np.ndarray, field)
            self.assertEqual((g.dtype, g.shape), (w.dtype, w.shape), field)
            self.assertTrue(np.array_equal(words(g), words(w)), field)

    def assertSameFrame(self, got, want):
        self.assertEqual(list(got.columns), list(want.columns))
        self.assertTrue(got.index.equals(want.index))
        for c in want.columns:
            self.assertEqual(got[c].dtype, want[c].dtype, c)
            self.assertTrue(np.array_equal(words(got[c].to_numpy()), words(want[c].to_numpy()))
                            if want[c].dtype != object else got[c].equals(want[c]), c)


class Solve(Cluster):
    SETS = table(300)
    # uneven chunks, an empty one, one of 14 rows (the shape that is
    # ambiguous for an array in memory)
    CHUNKS = (37, 0, 14, 120, 1, 128)

    def test_arrays_bit_for_bit_with_kzrv_solve(self):
        want = kzrv.solve(self.SETS)
        x = da.from_array(self.SETS, chunks=(self.CHUNKS, 14))
        self.assertSameSolution(kzrv.dask.compute(kzrv.dask.solve(x)), want)
        # one set a column, split across the 14 values too
        columns = da.from_array(np.asfortranarray(self.SETS.T), chunks=(5, self.CHUNKS))
        self.assertSameSolution(kzrv.dask.compute(kzrv.dask.solve(columns, axis=0)), want)

    def test_one_task_per_partition(self):
        x = da.from_array(self.SETS, chunks=(self.CHUNKS, 14))
        r = kzrv.dask.solve(x)
        graph = dict(dask.base.collections_to_dsk(list(r)))
        solves = [k for k in graph if isinstance(k, tuple) and k[0].startswith("kzrv-solve-")]
        self.assertEqual(len(solves), len(self.CHUNKS))
        self.assertEqual(r.x.chunks, (self.CHUNKS,))
        # a task is the function by name, its block's key and plain options
        task = pickle.dumps(graph[solves[0]])
        self.assertLess(len(task), 1000)
        self.assertIn(b"kzrv.dask", task)

    def test_layout_and_tolerance_pass_through(self):
        reverse = list(range(14, 0, -1))
        flipped = np.ascontiguousarray(self.SETS[:, ::-1])
        want = kzrv.solve(flipped, 1e-6, layout=reverse)
        x = da.from_array(flipped, chunks=(self.CHUNKS, 14))
        self.assertSameSolution(
            kzrv.dask.compute(kzrv.dask.solve(x, 1e-6, layout=reverse, threads_per_task=3)),
            want)
        self.assertFalse(np.array_equal(words(want.x), words(kzrv.solve(self.SETS).x)))

    def test_rows_are_numbered_across_partitions(self):
        x = da.from_array(self.SETS, chunks=(self.CHUNKS, 14))
        got = kzrv.dask.compute(kzrv.dask.solve(x))
        self.assertEqual(got.row.tolist(), list(range(1, 301)))
        self.assertEqual(list(got._fields), list(kzrv.solve(VALID)._fields))

    def test_frames_carry_other_columns_and_keep_the_index(self):
        df = pd.DataFrame(self.SETS, columns=P, index=pd.Index(np.arange(300) * 3 + 5,
                                                                 name="key"))
        df.insert(0, "label", ["set%d" % i for i in range(300)])
        df["weight"] = np.linspace(0.0, 1.0, 300)
        df = df[["label"] + P[::-1] + ["weight"]]       # the quantities in any column order
        df.loc[df.index[40], "mwb"] = None              # missing: code -9 for that row
        bounds = [0, 37, 37, 51, 171, 172, 300]         # an empty partition among them
        parts = [dask.delayed(df.iloc[a:b]) for a, b in zip(bounds, bounds[1:])]
        ddf = dd.from_delayed(parts, meta=df.iloc[:0])
        got = kzrv.dask.solve(ddf).compute()
        want = kzrv.solve(df).to_frame()
        self.assertEqual(list(want.columns)[:2], ["label", "weight"])
        self.assertEqual(got.loc[df.index[40], "code"], -9)
        self.assertSameFrame(got, want)
        # a DataFrame with known divisions keeps them
        sorted_ddf = dd.from_pandas(df, npartitions=5)
        out = kzrv.dask.solve(sorted_ddf)
        self.assertEqual(out.divisions, sorted_ddf.divisions)
        self.assertSameFrame(out.compute(), want)

    def test_default_threads_share_the_cores_of_each_machine(self):
        from kzrv import _slots
        per_task = self.client.submit(_slots.task_threads, None, _slots.host_slots(),
                                      pure=False).result(timeout=TIMEOUT)
        cores = self.client.submit(_slots.cores, pure=False).result(timeout=TIMEOUT)
        self.assertEqual(per_task, max(1, cores // 4))   # 2 workers x 2 threads here

    def test_sensitivities_with_the_refined_method(self):
        try:
            kzrv.solve(VALID, method="refined", sensitivities=True)
        except ValueError:
            self.skipTest("this libkzrv has no refined method")
        want = kzrv.solve(self.SETS, method="refined", sensitivities=True)
        x = da.from_array(self.SETS, chunks=(self.CHUNKS, 14))
        r = kzrv.dask.solve(x, method="refined", sensitivities=True)
        self.assertEqual(r.dx_dmsa.chunks, (self.CHUNKS,))
        self.assertSameSolution(kzrv.dask.compute(r), want)
        df = pd.DataFrame(self.SETS, columns=P)
        got = kzrv.dask.solve(dd.from_pandas(df, npartitions=3), method="refined",
                              sensitivities=True).compute()
        self.assertSameFrame(got, kzrv.solve(df, method="refined", sensitivities=True).to_frame())


def expected_equilibria(sets, **options):
    """kzrv.equilibria on the sets in memory, as the rows kzrv.dask.equilibria
    gives for an array: indexed by the set's position from 0."""
    want = kzrv.equilibria(sets, **options).to_frame()
    want.index = pd.Index(want["row"].to_numpy() - 1)
    return want


class Equilibria(Cluster):
    SETS = table(60, seed=7)
    CHUNKS = (25, 0, 14, 21)

    def test_a_row_per_root_keyed_by_set(self):
        got = kzrv.dask.equilibria(da.from_array(self.SETS, chunks=(self.CHUNKS, 14)), 1e-12,
                                   grid=300).compute()
        want = expected_equilibria(self.SETS, tol=1e-12, grid=300)
        self.assertEqual(list(want.columns), list(kzrv.dask.EQUILIBRIUM_COLUMNS))
        self.assertEqual(sorted(set(want.code)), [-9, -6, 1])
        self.assertSameFrame(got, want)
        frame = dd.from_pandas(pd.DataFrame(self.SETS, columns=P), npartitions=4)
        by_name = kzrv.dask.equilibria(frame, 1e-12, grid=300, threads_per_task=2).compute()
        self.assertSameFrame(by_name, want)

    def test_keys_are_unique_and_join_back_to_a_csv(self):
        import tempfile
        df = pd.DataFrame(table(2000, seed=11), columns=P)
        df.insert(0, "id", np.arange(2000) * 7 + 3)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "sets.csv")
            df.to_csv(path, index=False)
            read = dd.read_csv(path, blocksize=40000)
            self.assertGreater(read.npartitions, 3)
            got = kzrv.dask.equilibria(read, 1e-12, grid=200).compute()
            solved = kzrv.dask.solve(read).compute()
            in_memory = read.compute()     # the numbers as read_csv parses them
        self.assertEqual(list(got.columns), ["id"] + list(kzrv.dask.EQUILIBRIUM_COLUMNS))
        self.assertFalse(got.duplicated(["row", "root"]).any())
        self.assertEqual(sorted(set(got.row)), list(range(1, 2001)))
        self.assertEqual(got["id"].tolist(), [df["id"][r - 1] for r in got.row])
        self.assertEqual(solved.row.tolist(), list(range(1, 2001)))
        self.assertEqual(solved["id"].tolist(), df["id"].tolist())
        self.assertSameFrame(got, kzrv.equilibria(in_memory, 1e-12, grid=200).to_frame())
        self.assertSameFrame(solved, kzrv.solve(in_memory).to_frame())

    def test_refined_with_sensitivities(self):
        options = dict(tol=1e-12, grid=300, method="refined", sensitivities=True)
        got = kzrv.dask.equilibria(da.from_array(self.SETS, chunks=(self.CHUNKS, 14)),
                                   **options).compute()
        want = expected_equilibria(self.SETS, **options)
        self.assertTrue(np.isfinite(want["dx_dmsa"]).any())
        self.assertSameFrame(got, want)


def certified_available():
    try:
        _loading.certified()
        return True
    except kzrv.Unavailable:
        return False


@unittest.skipIf(not certified_available(), "libkzrv_certified is not built")
class Certified(Cluster):
    """The certified items of the mpmath table's sets and the invalid ones,
    rows numbered across partitions as in one process."""
    SETS = np.array([r[:14] for r in read_inc("certified_table.inc")] + INVALID)
    CHUNKS = (5, 0, 6, 4)
    OPTIONS = dict(certified=True, max_seconds=60.0)

    def test_the_rows_of_kzrv_equilibria(self):
        got = kzrv.dask.equilibria(da.from_array(self.SETS, chunks=(self.CHUNKS, 14)),
                                   **self.OPTIONS).compute()
        want = expected_equilibria(self.SETS, **self.OPTIONS)
        self.assertEqual(list(want.columns), list(kzrv.dask.CERTIFIED_COLUMNS))
        self.assertEqual(sorted(set(want.code)), [-9, -6, 1])
        self.assertSameFrame(got, want)
        frame = pd.DataFrame(self.SETS, columns=P)
        frame.insert(0, "id", np.arange(len(frame)) * 3)
        by_name = kzrv.dask.equilibria(dd.from_pandas(frame, npartitions=4),
                                       threads_per_task=2, **self.OPTIONS).compute()
        self.assertSameFrame(by_name, kzrv.equilibria(frame, **self.OPTIONS).to_frame())

    def test_arguments_are_checked_before_anything_runs(self):
        x = da.from_array(self.SETS, chunks=(self.CHUNKS, 14))
        for kwargs, words in ((dict(certified=True, method="refined"),
                               "^method does not apply to the certified scan$"),
                              (dict(certified=True, tol=1e-8), "^tol does not apply"),
                              (dict(max_seconds=1.0),
                               "^max_seconds applies to the certified scan only$"),
                              (dict(certified=True, max_intervals=0), "^max_intervals must be >= 1$")):
            with self.subTest(**kwargs):
                with self.assertRaisesRegex(ValueError, words):
                    kzrv.dask.equilibria(x, **kwargs)


class WorkerLoss(Cluster):
    def test_a_killed_worker_costs_nothing(self):
        base = table(20000, seed=3)
        want = kzrv.solve(base, select="bracket")
        # about 2 s of work on four idle threads (bracket solves, the
        # cheapest): time to kill mid-run
        copies = 80
        x = da.concatenate([da.from_array(base, chunks=(20000, 14))] * copies)
        r = kzrv.dask.solve(x, select="bracket", threads_per_task=1)
        futures = self.client.compute(list(r))
        victim = self.wait_for_running_solve()
        pid = self.client.run(os.getpid, workers=[victim])[victim]
        os.kill(pid, signal.SIGKILL)
        got = kzrv.Solution(r._fields, self.client.gather(futures))
        self.assertNotIn(victim, self.client.scheduler_info()["workers"])
        tiled = [np.concatenate([f] * copies) for f in want]
        tiled[0] = np.arange(1, 20000 * copies + 1)
        self.assertSameSolution(got, kzrv.Solution(want._fields, tiled))

    def wait_for_running_solve(self):
        """The address of a worker running a solve task, once another
        solve has finished (so that results held in memory are lost too)."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            done = self.client.run_on_scheduler(
                lambda dask_scheduler: sum(1 for k, ts in dask_scheduler.tasks.items()
                                           if "kzrv-solve-" in str(k) and ts.state == "memory"))
            busy = {w: keys for w, keys in self.client.processing().items()
                    if any("kzrv-solve-" in str(k) for k in keys)}
            if done and busy:
                return sorted(busy)[0]
            time.sleep(0.01)
        self.fail("no solve task ran within %d s" % TIMEOUT)


class Arguments(Cluster):
    """Checked before anything runs, with the argument named."""

    def test_bad_arguments(self):
        x = da.from_array(table(20), chunks=(7, 14))
        frame = dd.from_pandas(pd.DataFrame(table(20), columns=P), npartitions=2)
        unknown = da.from_array(table(20), chunks=(7, 14))[da.arange(20) % 2 == 0]
        cases = [
            (lambda: kzrv.dask.solve(table(20)), TypeError, "sets: expected a Dask array"),
            (lambda: kzrv.dask.solve(x[:, :13]), ValueError, "shape (n, 14)"),
            (lambda: kzrv.dask.solve(x[:14]), ValueError, "say which with axis"),
            (lambda: kzrv.dask.solve(x[None]), ValueError, "got 3 dimensions"),
            (lambda: kzrv.dask.solve(x > 0), TypeError, "dtype bool"),
            (lambda: kzrv.dask.solve(frame.drop(columns=["mcb"])), ValueError, "missing: mcb"),
            (lambda: kzrv.dask.solve(frame.assign(x=1.0)), ValueError, "columns x would be"),
            (lambda: kzrv.dask.solve(frame, layout=list(range(1, 15))), ValueError, "layout"),
            (lambda: kzrv.dask.solve(x, threads_per_task=0), ValueError, "threads_per_task"),
            (lambda: kzrv.dask.solve(x, threads_per_task=2.0), TypeError, "threads_per_task"),
            (lambda: kzrv.dask.solve(x, threads_per_task=2 ** 31), ValueError,
             "threads_per_task"),
            (lambda: kzrv.dask.solve(x, method="fast"), ValueError, "method"),
            (lambda: kzrv.dask.solve(x, tol="1e-10"), TypeError, "tol"),
            (lambda: kzrv.dask.solve(x, layout=[1.5] * 14), TypeError, "layout[0]"),
            (lambda: kzrv.dask.equilibria(x, grid=0), ValueError, "grid"),
            (lambda: kzrv.dask.equilibria(unknown), ValueError, "compute_chunk_sizes"),
            (lambda: kzrv.dask.equilibria(frame, axis=1), ValueError, "axis"),
        ]
        for make, error, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(error) as caught:
                    make()
                self.assertIn(text, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
