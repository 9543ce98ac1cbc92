"""kzrv's kernels on arrays: every element bit for bit the scalar routine of
lib_kZRV, under numpy's broadcasting and for any strides, dtypes and
shapes; scalars give floats; the values against the mpmath tables.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_kernels
"""
import ctypes
import math
import unittest

import kzrv
from kzrv import legacy
from kzrv._inputs import np
from support import VALID, RandomSets, bits, host_values, read_inc

nan, inf = float("nan"), float("inf")
SPECIAL = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0 ** -1074, 1e300, -1e300, inf, -inf, nan, 37.5, -8.25]


def setUpModule():
    global LIB
    LIB = legacy.load()


def flat_bits(values):
    values = values.ravel().tolist() if np is not None and isinstance(values, np.ndarray) \
        else values
    return [bits(v) for v in values]


NAN = "nan"


def word(v):
    """A double's bits, or NAN for any NaN."""
    return NAN if math.isnan(v) else bits(v)


def words(values):
    values = values.ravel().tolist() if np is not None and isinstance(values, np.ndarray) \
        else values
    return [word(v) for v in values]


def arguments(n, seed):
    """n (h, k, r) triples: specials, then seeded values of every size."""
    gen = RandomSets(seed)
    h = SPECIAL + [gen.uniform(-9.0, 9.0) for _ in range(n)]
    k = [h[(7 * i + 3) % len(h)] for i in range(len(h))]
    r = [[-1.0, 1.0, 0.0, -0.0, 0.999, -0.95, nan, 1.5][i % 8] if i < 24
         else gen.uniform(-1.0, 1.0) for i in range(len(h))]
    return h, k, r


def raw():
    """libkzrv's C entry points, called one value at a time."""
    return kzrv.Reentrant().raw


class AsTheScalarRoutine(unittest.TestCase):
    # bvn and cdfbvn are lib_kZRV's five-point method; bvnd is libkzrv's
    # own refined routine (lib_kZRV's bvnd_ keeps its bits).
    BIVARIATE = [("bvn", lambda h, k, r: LIB.bvn(h, k, r)),
                 ("bvnd", lambda h, k, r: raw().kzrv_bvnd(h, k, r)),
                 ("cdfbvn", lambda h, k, r: LIB.cdfbvn(h, k, r))]

    def test_bivariate_elementwise(self):
        # The scalar routine's value bit for bit, except NaN for any NaN
        # argument (where lib_kZRV's routines keep values of their own).
        h, k, r = arguments(300, 11)
        self.assertTrue(any(math.isnan(v) for v in r))
        for name, scalar in self.BIVARIATE:
            kernel = getattr(kzrv, name)
            want = [NAN if any(math.isnan(v) for v in a) else word(scalar(*a))
                    for a in zip(h, k, r)]
            self.assertEqual(words(kernel(h, k, r)), want, name)
            self.assertEqual([word(kernel(*a)) for a in zip(h, k, r)], want, name)
            if np is not None:
                self.assertEqual(words(kernel(np.array(h), np.array(k), np.array(r))), want)

    def test_nan_arguments_give_nan(self):
        for name in ("bvn", "bvnd", "cdfbvn"):
            for args in ((nan, 0.0, 0.5), (0.0, nan, 0.5), (0.0, 0.0, nan), (inf, -inf, nan)):
                self.assertTrue(math.isnan(getattr(kzrv, name)(*args)), (name, args))
        for lim, cor in (([nan, 0.0, 0.0], [0.1, 0.2, 0.3]), ([0.0, 0.0, 0.0], [0.1, nan, 0.3])):
            self.assertTrue(math.isnan(kzrv.tvn(lim, cor)))
        self.assertTrue(math.isnan(kzrv.phi(nan)))
        # A missing value among the arguments is NaN, the others as given.
        for kernel, args, first in ((kzrv.phi, ([0.5, None],), (0.5,)),
                                    (kzrv.bvnd, ([0.1, None], 0.0, 0.5), (0.1, 0.0, 0.5)),
                                    (kzrv.bvn, (0.1, 0.0, [0.5, None]), (0.1, 0.0, 0.5))):
            got = kernel(*args)
            self.assertEqual(words(got), [bits(kernel(*first)), NAN], kernel.__name__)
        self.assertTrue(math.isnan(kzrv.tvn([0.0, None, 0.0], [0.1, 0.2, 0.3])))

    def test_phi_and_the_model_elementwise(self):
        h, _, _ = arguments(200, 12)
        self.assertEqual(flat_bits(kzrv.phi(h)), [bits(LIB.phi(z)) for z in h])
        beliefs = [v for v in h if not math.isinf(v)] + [0.0, 1.0, 1e-300]
        for pset in [VALID] + RandomSets(3).table(5):
            for name, scalar in (("pr", LIB.pr), ("pc", LIB.pc), ("pfn", LIB.pf_numerator)):
                self.assertEqual(flat_bits(getattr(kzrv, name)(beliefs, pset)),
                                 [bits(scalar(x, pset)) for x in beliefs], name)
            r, p, a = kzrv.residual(beliefs, pset)
            want = [LIB.eq_pfrc(x, pset) for x in beliefs]
            self.assertEqual([flat_bits(r), flat_bits(p), flat_bits(a)],
                             [[bits(w[i]) for w in want] for i in range(3)])
            self.assertEqual([bits(v) for v in kzrv.residual(0.25, pset)],
                             [bits(v) for v in LIB.eq_pfrc(0.25, pset)])
            self.assertEqual(bits(kzrv.prior(pset)), bits(LIB.pf_prior(pset)))

    def test_tvn(self):
        rows = [(r[:3], r[3:6]) for r in host_values("tvn")]
        gen = RandomSets(5)
        rows += [([gen.uniform(-2.0, 2.0) for _ in range(3)],
                  [gen.uniform(-0.6, 0.6) for _ in range(3)]) for _ in range(12)]
        def scalar(lim, cor):
            return raw().kzrv_tvnd((ctypes.c_double * 3)(*lim), (ctypes.c_double * 3)(*cor))
        want = [bits(scalar(lim, cor)) for lim, cor in rows]
        self.assertEqual([bits(kzrv.tvn(lim, cor)) for lim, cor in rows], want)
        # libkzrv's trivariate is its own method: within 1e-15 of lib_kZRV's.
        for lim, cor in rows:
            self.assertLessEqual(abs(kzrv.tvn(lim, cor) - LIB.tvn(lim, cor)), 1e-15)
        if np is not None:
            lims, cors = np.array([r[0] for r in rows]), np.array([r[1] for r in rows])
            self.assertEqual(flat_bits(kzrv.tvn(lims, cors)), want)
            one = kzrv.tvn(lims, cors[0])
            self.assertEqual(one.shape, (len(rows),))
            self.assertEqual(flat_bits(one), [bits(scalar(lim, rows[0][1])) for lim, _ in rows])

    def test_scalars_in_scalars_out(self):
        self.assertIsInstance(kzrv.bvnd(0.1, 0.2, 0.3), float)
        self.assertIsInstance(kzrv.phi(1), float)
        self.assertIsInstance(kzrv.pr(0.5, VALID), float)
        self.assertIsInstance(kzrv.tvn([0, 0, 0], [0.5, 0.5, 0.5]), float)
        self.assertEqual(kzrv.cdfbvn(0, 0, 0), 0.25)
        self.assertIsInstance(kzrv.bvnd([0.0], 0.0, 0.0), list if np is None else np.ndarray)


@unittest.skipIf(np is None, "numpy not available")
class Broadcasting(unittest.TestCase):
    def test_shapes_strides_and_dtypes(self):
        h = np.linspace(-3.0, 3.0, 7).reshape(7, 1)
        k = np.linspace(-2.0, 2.5, 10)
        r = np.array([[0.3], [-0.6], [0.9], [0.0], [-0.99], [0.5], [1.0]])
        got = kzrv.bvnd(h, k, r)
        self.assertEqual(got.shape, (7, 10))
        self.assertEqual(got.dtype, np.float64)
        one = raw().kzrv_bvnd
        want = [[bits(one(h[i, 0], k[j], r[i, 0])) for j in range(10)] for i in range(7)]
        self.assertEqual([[bits(v) for v in row] for row in got.tolist()], want)
        # The same values through views, another byte order, integers, a 0-d array.
        big = np.arange(40, dtype=np.float64).reshape(4, 10) * 0.25 - 3.0
        for a, b in ((big[:, ::3], big.T[::-1][:4]), (big.T, big.T[::-1]), (big[0], big[3])):
            self.assertEqual(flat_bits(kzrv.bvn(a, b, 0.4)),
                             [bits(LIB.bvn(x, y, 0.4)) for x, y in zip(a.ravel(), b.ravel())])
        swapped = big.astype(">f8")
        self.assertEqual(flat_bits(kzrv.phi(swapped)), flat_bits(kzrv.phi(big)))
        self.assertEqual(flat_bits(kzrv.phi(np.arange(-5, 6))),
                         [bits(LIB.phi(float(z))) for z in range(-5, 6)])
        zero_d = kzrv.bvnd(np.array(0.5), 0.0, 0.0)
        self.assertEqual((zero_d.shape, bits(float(zero_d))), ((), bits(one(0.5, 0.0, 0.0))))
        self.assertEqual(kzrv.bvnd(np.zeros((0, 3)), 0.0, 0.0).shape, (0, 3))

    def test_a_series_and_a_list_of_arrays(self):
        try:
            import pandas as pd
        except ImportError:
            self.skipTest("pandas not available")
        z = pd.Series([-1.0, 0.0, 2.0])
        self.assertEqual(flat_bits(kzrv.phi(z)), [bits(LIB.phi(v)) for v in z])

    def test_threads_at_once(self):
        # The loops release the GIL: threads run kernels on their own
        # arrays at once, each getting what one thread gets.
        import threading
        gen = np.random.default_rng(7)
        jobs = [(gen.normal(size=20000), gen.normal(size=20000), gen.uniform(-1, 1, 20000))
                for _ in range(6)]
        want = [kzrv.bvnd(*job).tobytes() for job in jobs]
        got = [None] * len(jobs)

        def run(i):
            got[i] = kzrv.bvnd(*jobs[i]).tobytes()

        threads = [threading.Thread(target=run, args=(i,)) for i in range(len(jobs))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(got, want)

    def test_the_input_is_not_written(self):
        h = np.linspace(-1.0, 1.0, 5)
        keep = h.copy()
        kzrv.residual(h, VALID)
        kzrv.bvnd(h, h, 0.2)
        self.assertEqual(h.tolist(), keep.tolist())


class AgainstMpmath(unittest.TestCase):
    def test_bvnd_table(self):
        rows = [r[:4] for r in read_inc("bvnd_table.inc")]
        got = kzrv.bvnd([r[0] for r in rows], [r[1] for r in rows], [r[2] for r in rows])
        got = got.tolist() if np is not None else got
        for g, (h, k, r, want) in zip(got, rows):
            self.assertLess(abs(g - want), 5e-16, (h, k, r))

    def test_phi_table(self):
        rows = read_inc("phid_table.inc")
        z = [r[0] for r in rows] + [-r[0] for r in rows]
        want = [r[1] for r in rows] + [r[2] for r in rows]
        got = kzrv.phi(z)
        got = got.tolist() if np is not None else got
        for x, g, w in zip(z, got, want):
            self.assertLessEqual(abs(g - w), 3e-16 + 1.5e-8 * w, x)


if __name__ == "__main__":
    unittest.main()
