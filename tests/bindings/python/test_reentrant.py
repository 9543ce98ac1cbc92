"""The package's binding of libkzrv against the real built libraries: the
bindings against include/kzrv.h, the threaded batch bit for bit against
lib_kZRV's routines on seeded sets, every equilibrium against the mpmath
table, and the validation of batches.

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_reentrant
"""
import array
import ctypes
import math
import os
import unittest
from unittest import mock

import kzrv
from kzrv import _equilibria, _loading, _signatures, legacy
from kzrv._inputs import np
from support import (REVERSED, RandomSets, bits, exported_functions, header_signatures,
                     list_signatures, permute, read_inc)

nan = float("nan")

# msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
VALID = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]
# Invalid sets with their codes (the validation cases of the C++ tests).
INVALID = [
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, -1.0, 0.5], -1),
    ([0.1, 0.2, 0.0, 0.3, 0.0, nan, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -2),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 0.3, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -3),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 2.0, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -4),
    ([0.1, 0.2, 0.0, 0.3, 1.0, nan, 2.0, 2.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -5),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0], -6),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.9, 0.9, -0.9, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -7),
]


def setUpModule():
    global LIB, RE
    LIB = legacy.load()
    RE = kzrv.Reentrant(beside=LIB.path)


def code_of(pset):
    """libkzrv's code: isok_pset__'s, except -9 for a non-finite value."""
    return -9 if not all(math.isfinite(v) for v in pset) else LIB.check(pset)


def legacy_batch(sets, tol):
    """What lib_kZRV gives for valid sets: solve_eq_kzrv__'s x, pr, pa,
    prior, the residual at x* and the two end flags from eq_pfrc_kzrv__
    (at the lower end searched: 2^-1022 when r(0) is NaN)."""
    rows = []
    for s, sol in zip(sets, LIB.solve(sets, tol)):
        r0, r1 = LIB.eq_pfrc(0.0, s)[0], LIB.eq_pfrc(1.0, s)[0]
        r_lo = LIB.eq_pfrc(2.0 ** -1022, s)[0] if math.isnan(r0) else r0
        bracketed = (r_lo < 0.0 < r1) or (r1 < 0.0 < r_lo)
        rows.append((list(sol) + [LIB.eq_pfrc(sol.x, s)[0]],
                     [1, int(bracketed), int(math.isnan(r0))]))
    return rows


def rows_of(batch):
    """The batch as (values, flags) per set, as plain Python numbers."""
    fields = [f.tolist() if np is not None and isinstance(f, np.ndarray) else list(f)
              for f in batch]
    return [([fields[i][j] for i in range(5)], [fields[i][j] for i in range(5, 8)])
            for j in range(len(fields[0]))]


def differing(want, got):
    return [j for j, ((wv, wf), (gv, gf)) in enumerate(zip(want, got))
            if [bits(v) for v in wv] != [bits(v) for v in gv] or wf != gf]


class Binding(unittest.TestCase):
    def test_every_function_of_the_header_with_its_types(self):
        protos = header_signatures("kzrv.h")
        exported = exported_functions(os.path.join("libkzrv", "symbols.list"))
        self.assertEqual(set(protos), exported)
        self.assertEqual(set(_signatures.REENTRANT), exported)
        for name, want in protos.items():
            self.assertEqual(_signatures.REENTRANT[name], want, name)
            fn = getattr(RE.raw, name)
            self.assertEqual((fn.restype, fn.argtypes), want, name)

    def test_the_table_against_the_types_of_the_export_list(self):
        typed = list_signatures(os.path.join("libkzrv", "symbols.list"))
        self.assertTrue(typed, "the export list gives the types")
        self.assertEqual(set(typed), set(_signatures.REENTRANT))
        for name, want in typed.items():
            self.assertEqual(_signatures.REENTRANT[name], want, name)

    def test_version(self):
        # The package's version is the library's (tests/versions.cmake ties
        # both to the project's).
        self.assertEqual(RE.version(), kzrv.__version__)
        major, minor, patch = (int(p) for p in kzrv.__version__.split("."))
        self.assertEqual(RE.raw.kzrv_version(), major * 10000 + minor * 100 + patch)

    def test_kernels_as_legacy(self):
        gen = RandomSets(4)
        args = [0.0, -0.0, 1.0, -1.0, math.inf, -math.inf, nan] + \
               [gen.uniform(-5.0, 5.0) for _ in range(60)]
        raw = RE.raw
        for i, h in enumerate(args):
            k, r = args[(i * 7 + 3) % len(args)], gen.uniform(-1.0, 1.0)
            self.assertEqual(bits(raw.kzrv_phid(h)), bits(LIB.phi(h)))
            for name, legacy_fn in (("kzrv_bvn", LIB.bvn), ("kzrv_bvnd", LIB.bvnd),
                                    ("kzrv_cdfbvn", LIB.cdfbvn)):
                got = getattr(raw, name)(h, k, r)
                if math.isnan(h) or math.isnan(k):
                    self.assertTrue(math.isnan(got), name)   # NaN in, NaN out
                elif name == "kzrv_bvnd":
                    # libkzrv's refined routine, not bvnd_: both within 3e-16.
                    self.assertLessEqual(abs(got - legacy_fn(h, k, r)), 6e-16, name)
                else:
                    self.assertEqual(bits(got), bits(legacy_fn(h, k, r)), name)
        for _ in range(20):
            lim = [gen.uniform(-2.0, 2.0) for _ in range(3)]
            cor = [gen.uniform(-0.6, 0.6) for _ in range(3)]
            climit, ccor = (ctypes.c_double * 3)(*lim), (ctypes.c_double * 3)(*cor)
            # libkzrv's trivariate is its own method: within 1e-15 of tvnd_.
            self.assertLessEqual(abs(raw.kzrv_tvnd(climit, ccor) - LIB.tvn(lim, cor)), 1e-15)
            # A call that takes no integral writes only rho21 and rho31.
            ho = _signatures.Handover(**LIB.handover)
            legacy = LIB.tvn(lim, cor)
            self.assertEqual(bits(raw.kzrv_tvnd_handover(climit, ccor, ctypes.byref(ho))),
                             bits(legacy))
            self.assertEqual({n: getattr(ho, n) for n, _ in ho._fields_}, LIB.handover)
            self.assertEqual(bits(raw.kzrv_trvfnd(0.3, ctypes.byref(ho))), bits(LIB.trvfnd(0.3)))

    def test_model_routines_as_legacy(self):
        sets = RandomSets(8).table(40) + [s for s, _ in INVALID]
        pd = ctypes.POINTER(ctypes.c_double)
        raw = RE.raw
        for s in sets:
            c = (ctypes.c_double * 14)(*s)
            self.assertEqual(raw.kzrv_validate(c, None), code_of(s))
            self.assertEqual(bits(raw.kzrv_prior(c, None)), bits(LIB.pf_prior(s)))
            for x in (0.0, 0.37, 1.0):
                self.assertEqual(bits(raw.kzrv_pr(x, c, None)), bits(LIB.pr(x, s)))
                self.assertEqual(bits(raw.kzrv_pc(x, c, None)), bits(LIB.pc(x, s)))
                self.assertEqual(bits(raw.kzrv_pfn(x, c, None)), bits(LIB.pf_numerator(x, s)))
                pr, pa = ctypes.c_double(), ctypes.c_double()
                res = raw.kzrv_residual(x, c, None, ctypes.byref(pr), ctypes.byref(pa))
                self.assertEqual([bits(v) for v in (res, pr.value, pa.value)],
                                 [bits(v) for v in LIB.eq_pfrc(x, s)])
                self.assertEqual(bits(raw.kzrv_residual(x, c, None, pd(), pd())), bits(res))

    def test_callbacks_get_their_context(self):
        class Cubic(ctypes.Structure):
            _fields_ = [("a", ctypes.c_double), ("b", ctypes.c_double), ("c", ctypes.c_double)]

        def cubic(x, context):
            p = ctypes.cast(context, ctypes.POINTER(Cubic)).contents
            return ((x + p.a) * x + p.b) * x + p.c

        fn = _signatures.KZRV_FUNCTION(cubic)
        for a, b, c in ((0.0, -2.0, 0.5), (1.0, -1.0, -0.25)):
            ctx = Cubic(a, b, c)
            pctx = ctypes.cast(ctypes.pointer(ctx), ctypes.c_void_p)

            def plain(x):
                return ((x + a) * x + b) * x + c
            self.assertEqual(bits(RE.raw.kzrv_zeroin(fn, pctx, 0.0, 1.0, 1e-12, 1e-12)),
                             bits(LIB.zeroin(plain, 0.0, 1.0, 1e-12)))
            self.assertEqual(bits(RE.raw.kzrv_adoned(fn, pctx, -1.0, 2.0, 1e-10)),
                             bits(LIB.integrate(plain, -1.0, 2.0, 1e-10)))
            err = ctypes.c_double()
            res = RE.raw.kzrv_krnrdd(-1.0, 2.0, fn, pctx, ctypes.byref(err))
            self.assertEqual((bits(res), bits(err.value)),
                             tuple(bits(v) for v in LIB.kronrod(plain, -1.0, 2.0)))

    def test_kaiser_as_legacy(self):
        m = [[4.0, 1.0, -2.0], [1.0, 2.0, 0.5], [-2.0, 0.5, 3.0]]
        a = (ctypes.c_double * 9)(*[m[i][j] for j in range(3) for i in range(3)])
        evals, trace, evsum = (ctypes.c_double * 3)(), ctypes.c_double(), ctypes.c_double()
        fault = RE.raw.kzrv_kaiser(a, 3, 3, evals, ctypes.byref(trace), ctypes.byref(evsum))
        want = LIB.eigen(m)
        self.assertEqual(fault, want.fault)
        self.assertEqual([bits(v) for v in evals], [bits(v) for v in want.values])
        vectors = [list(row) for row in want.vectors]
        self.assertEqual([bits(a[j * 3 + i]) for i in range(3) for j in range(3)],
                         [bits(vectors[i][j]) for i in range(3) for j in range(3)])
        self.assertEqual((trace.value, evsum.value), (want.trace, want.evsum))
        self.assertEqual(RE.raw.kzrv_kaiser(a, 2, 3, evals, None, None), 1)


class ThreadedBatch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sets = RandomSets(20240611).table(3000)
        cls.legacy = legacy_batch(cls.sets, 1e-10)

    def test_table_has_sets_nan_at_zero_and_unbracketed(self):
        flags = [f for _, f in self.legacy]
        self.assertGreater(sum(f[2] for f in flags), 300)
        # Searched from 2^-1022, the sets NaN at 0 are bracketed.
        self.assertGreater(sum(f[1] for f in flags if f[2]), 300)
        self.assertGreater(sum(1 - f[1] for f in flags), 0)

    def test_bit_identical_to_legacy_at_every_thread_count(self):
        for threads in (1, 2, 0, 7):
            got = rows_of(RE.solve_threaded(self.sets, 1e-10, threads=threads))
            self.assertEqual(differing(self.legacy, got), [], "threads %d" % threads)

    def test_flat_and_numpy_inputs(self):
        flat = array.array("d", [v for s in self.sets[:500] for v in s])
        self.assertEqual(differing(self.legacy[:500], rows_of(RE.solve_threaded(flat, 1e-10))),
                         [])
        if np is not None:
            a = np.asfortranarray(np.array(self.sets[:500]).T)
            self.assertEqual(differing(self.legacy[:500], rows_of(RE.solve_threaded(a, 1e-10))),
                             [])
            c_order = np.ascontiguousarray(a)
            self.assertEqual(
                differing(self.legacy[:500], rows_of(RE.solve_threaded(c_order, 1e-10))), [])

    def test_one_set(self):
        b = RE.solve_threaded(self.sets[5], 1e-10)
        values, flags = self.legacy[5]
        self.assertEqual([bits(v) for v in b[:5]], [bits(v) for v in values])
        self.assertEqual(list(b[5:]), flags)
        self.assertIsInstance(b.x, float)
        self.assertIsInstance(b.code, int)
        named = RE.solve_threaded(dict(zip(kzrv.PARAMETERS, self.sets[5])), 1e-10)
        self.assertEqual(repr(named), repr(b))

    def test_invalid_rows_mark_only_themselves(self):
        sets, want = [], []
        for (bad, _), good, row in zip(INVALID, self.sets, self.legacy):
            sets += [good, bad]
            want += [row, ([nan] * 5, [code_of(bad), 0, 0])]
        got = rows_of(RE.solve_threaded(sets, 1e-10, threads=3))
        for j, ((wv, wf), (gv, gf)) in enumerate(zip(want, got)):
            self.assertEqual(gf, wf, j)
            if wf[0] < 0:
                self.assertTrue(all(math.isnan(v) for v in gv), j)
            else:
                self.assertEqual([bits(v) for v in gv], [bits(v) for v in wv], j)
        self.assertEqual([f[0] for _, f in got], [code_of(s) for s in sets])

    def test_layout_argument(self):
        moved = [permute(s, REVERSED) for s in self.sets[:300]]
        positions = [p + 1 for p in REVERSED]
        got = rows_of(RE.solve_threaded(moved, 1e-10, layout=positions))
        self.assertEqual(differing(self.legacy[:300], got), [])
        by_name = dict(zip(kzrv.PARAMETERS, positions))
        self.assertEqual(differing(self.legacy[:300],
                                   rows_of(RE.solve_threaded(moved, 1e-10, layout=by_name))),
                         [])
        self.assertEqual(LIB.layout["msa"], 1, "the registry plays no part")
        bad = list(range(1, 15))
        bad[11] = 15
        self.assertEqual(set(RE.solve_threaded(self.sets[:4], 1e-10, layout=bad).code), {-8})
        with self.assertRaises(ValueError):
            RE.solve_threaded([dict(zip(kzrv.PARAMETERS, VALID))], layout=positions)

    @unittest.skipIf(np is None, "numpy not available")
    def test_numpy_without_copy(self):
        a = np.asfortranarray(np.array(self.sets[:50]).T)
        seen = []
        real = RE.raw.kzrv_solve_batch

        def spy(n, psets, layout, tol, threads, results, flags):
            seen.append(ctypes.cast(psets, ctypes.c_void_p).value)
            return real(n, psets, layout, tol, threads, results, flags)

        with mock.patch.object(RE.raw, "kzrv_solve_batch", spy):
            b = RE.solve_threaded(a, 1e-10)
        self.assertEqual(seen, [a.ctypes.data])
        self.assertIsNotNone(b.x.base)
        self.assertIs(b.x.base, b.residual.base, "fields are views of one array")
        self.assertIs(b.code.base, b.nan_at_0.base)
        self.assertEqual(b.code.dtype, np.int32)
        self.assertEqual(b.x.shape, (50,))

    def test_flat_array_without_copy(self):
        flat = array.array("d", [v for s in self.sets[:20] for v in s])
        seen = []
        real = RE.raw.kzrv_solve_batch

        def spy(n, psets, *rest):
            seen.append(ctypes.cast(psets, ctypes.c_void_p).value)
            return real(n, psets, *rest)

        with mock.patch.object(RE.raw, "kzrv_solve_batch", spy):
            RE.solve_threaded(flat, 1e-10)
        self.assertEqual(seen, [flat.buffer_info()[0]])

    def test_empty_batch_and_bad_arguments(self):
        b = RE.solve_threaded([], 1e-10)
        self.assertEqual([len(f) for f in b], [0] * 8)
        with self.assertRaises(ValueError):
            RE.solve_threaded(self.sets[:2], 1e-10, threads=-1)
        with self.assertRaises(ValueError):
            RE.solve_threaded(array.array("d", [0.0] * 13))


class Equilibria(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # {{14 parameters}, count, {{x, pr, pa} x 3}} per set.
        cls.table = [(r[:14], int(r[14]), [r[15 + 3 * i:18 + 3 * i] for i in range(3)])
                     for r in read_inc("equilibria_table.inc")]

    def test_table_has_one_two_three_roots_and_nan_at_zero(self):
        self.assertEqual(sorted(c for _, c, _ in self.table), [1, 1, 2, 3])
        self.assertTrue(any(math.isnan(LIB.eq_pfrc(0.0, s)[0]) for s, _, _ in self.table))

    def test_against_mpmath(self):
        for pset, count, want in self.table:
            roots = kzrv.equilibria(pset, 1e-12, 200)
            self.assertEqual(len(roots), count, pset)
            for root, (x, pr, pa) in zip(roots, want):
                # The five-point bivariate method is good to ~1e-7.
                self.assertLess(abs(root.x - x), 5e-7)
                self.assertLess(abs(root.pr - pr), 5e-7)
                self.assertLess(abs(root.pa - pa), 5e-7)
                self.assertLess(abs(root.residual), 1e-9)
                # pr, pa and the residual are lib_kZRV's at the root.
                res, pr_x, pa_x = LIB.eq_pfrc(root.x, pset)
                self.assertEqual([bits(root.pr), bits(root.pa), bits(root.residual)],
                                 [bits(pr_x), bits(pa_x), bits(res)])

    def test_more_roots_than_the_first_guess_of_room(self):
        pset, count, _ = max(self.table, key=lambda r: r[1])
        want = kzrv.equilibria(pset, 1e-12, 200)
        with mock.patch.object(_equilibria, "ROWS", 1):
            self.assertEqual(kzrv.equilibria(pset, 1e-12, 200), want)
        self.assertEqual(len(want), count)

    def test_layout_invalid_set_and_arguments(self):
        pset, count, _ = self.table[2]
        moved = permute(pset, REVERSED)
        self.assertEqual(kzrv.equilibria(moved, 1e-12, 200, layout=[p + 1 for p in REVERSED]),
                         kzrv.equilibria(pset, 1e-12, 200))
        with self.assertRaises(kzrv.InvalidSet) as cm:
            kzrv.equilibria(INVALID[5][0])
        self.assertEqual(cm.exception.code, -6)
        with self.assertRaises(ValueError):
            kzrv.equilibria(pset, 1e-12, 0)
        both = kzrv.equilibria([pset, pset], 1e-12, 200)
        self.assertEqual(list(both.row), [1] * count + [2] * count)


class ValidateSets(unittest.TestCase):
    def mixed(self, n):
        gen = RandomSets(77)
        sets = [s for s, _ in INVALID]
        for j in range(n):
            s = gen.next()
            if j % 3 == 2:
                s[gen.bits() % 14] = gen.uniform(-3.0, 3.0)
            sets.append(s)
        return sets

    def test_as_check(self):
        sets = self.mixed(600)
        want = [code_of(s) for s in sets]
        self.assertEqual(set(want), {1, -1, -6, -7, -9})
        codes = RE.validate_sets(sets)
        self.assertEqual(list(codes), want)
        if np is not None:
            self.assertEqual(codes.dtype, np.int32)
            self.assertEqual(RE.validate_sets(np.array(sets).T).tolist(), want)
        flat = array.array("d", [v for s in sets for v in s])
        self.assertEqual(list(RE.validate_sets(flat)), want)
        self.assertEqual(RE.validate_sets(INVALID[5][0]), -6)
        self.assertEqual(RE.validate_sets(INVALID[3][0]), -9)
        self.assertEqual(list(RE.validate_sets([])), [])

    def test_layouts(self):
        sets = self.mixed(100)
        want = [code_of(s) for s in sets]
        moved = [permute(s, REVERSED) for s in sets]
        self.assertEqual(list(RE.validate_sets(moved, layout=[p + 1 for p in REVERSED])), want)
        bad = list(range(1, 15))
        bad[0] = 0
        self.assertEqual(set(RE.validate_sets(sets, layout=bad)), {-8})


class Finding(unittest.TestCase):
    def test_beside_environment_installed(self):
        beside = os.path.join(os.path.dirname(os.path.abspath(LIB.path)),
                              _loading.REENTRANT_FILE)
        self.assertEqual(RE.path, beside)
        self.assertTrue(os.path.exists(beside))
        with mock.patch.dict(os.environ, {_loading.REENTRANT_ENV: "/elsewhere/libkzrv.so"}):
            self.assertEqual(_loading.find_reentrant(beside=LIB.path), "/elsewhere/libkzrv.so")
        self.assertEqual(_loading.find_reentrant(os.path.dirname(beside)), beside)
        if not os.environ.get(legacy.LIBRARY_ENV):
            carried = os.path.join(os.path.dirname(kzrv.__file__), "libkzrv.so")
            self.assertTrue(os.path.exists(carried))
            self.assertEqual(_loading.find_reentrant(), carried)
            self.assertEqual(kzrv.Reentrant().path, carried)

    def test_unloadable_is_unavailable(self):
        with self.assertRaises(kzrv.Unavailable):
            kzrv.Reentrant("/nonexistent/libkzrv.so")


if __name__ == "__main__":
    unittest.main()
