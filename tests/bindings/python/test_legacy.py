"""kzrv.legacy, lib_kZRV's own surface, against the library the package
carries (or $KZRV_LIBRARY).

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_legacy
"""
import array
import ctypes
import math
import os
import unittest
from unittest import mock

import kzrv
from kzrv import _signatures, legacy
from kzrv._inputs import np
from support import (REVERSED, FreshCopy, RandomSets, bits, exported_functions,
                     header_signatures, host_values, list_signatures, permute, read_inc)

nan = float("nan")

# msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
VALID = [0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0]

# Validation cases of the C++ host tests (a NaN stands where the case
# must not depend on the value).
CODE_CASES = [
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], 1),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, -1.0, 0.5], -1),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 0.3, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -3),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 2.0, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -4),
    ([0.1, 0.2, 0.0, 0.3, 1.0, nan, 2.0, 2.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -5),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0], -6),
    ([0.1, 0.2, 0.0, 0.3, 1.0, 0.9, 0.9, -0.9, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -7),
    ([0.1, 0.2, 0.0, 0.3, 0.0, 0.0, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], 1),
    ([0.1, 0.2, 0.0, 0.3, 0.0, nan, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5], -2),
]


def setUpModule():
    global LIB
    LIB = legacy.load()


class Finding(unittest.TestCase):
    def test_order_argument_environment_installed(self):
        env = os.environ.get(legacy.LIBRARY_ENV)
        if env:
            self.assertEqual(legacy.find_library(), env)
        else:
            carried = os.path.join(os.path.dirname(kzrv.__file__), "lib_kZRV.so")
            self.assertTrue(os.path.exists(carried))
            self.assertEqual(legacy.find_library(), carried)
        copy = FreshCopy(LIB.path)
        try:
            self.assertEqual(legacy.find_library(copy.path), copy.path)
            self.assertEqual(legacy.find_library(copy.dir), copy.path)
            with mock.patch.dict(os.environ, {legacy.LIBRARY_ENV: copy.path}):
                self.assertEqual(legacy.find_library(), copy.path)
                self.assertEqual(legacy.Library().path, copy.path)
        finally:
            copy.close()

    def test_a_missing_file_is_an_error(self):
        with self.assertRaises(OSError):
            legacy.Library("/nonexistent/lib_kZRV.so")


class Binding(unittest.TestCase):
    def test_every_routine_of_the_header_with_its_types(self):
        protos = header_signatures("lib_kzrv.h")
        exported = exported_functions(os.path.join("export", "symbols.list"))
        self.assertEqual(set(protos), exported)
        self.assertEqual(set(_signatures.LEGACY), exported)
        for name, want in protos.items():
            self.assertEqual(_signatures.LEGACY[name], want, name)
            fn = getattr(LIB.raw, name)
            self.assertEqual((fn.restype, fn.argtypes), want, name)

    def test_the_table_against_the_types_of_the_export_list(self):
        typed = list_signatures(os.path.join("export", "symbols.list"))
        self.assertTrue(typed, "the export list gives the types")
        self.assertEqual(set(typed), set(_signatures.LEGACY))
        for name, want in typed.items():
            self.assertEqual(_signatures.LEGACY[name], want, name)


class RegistryAndData(unittest.TestCase):
    def setUp(self):
        self.copy = FreshCopy(LIB.path)
        self.lib = legacy.Library(self.copy.path, init=False)

    def tearDown(self):
        self.copy.close()

    def test_zero_at_load_then_default_layout(self):
        lib = self.lib
        self.assertEqual(set(lib.layout.values()), {0})
        self.assertEqual(list(lib.g_pset), [0.0] * 14)
        self.assertEqual(lib.handover, dict.fromkeys(["b2p", "b3p", "rho", "rho21", "rho31"], 0.0))
        self.assertEqual(lib.init(), 0)
        self.assertEqual(list(lib.layout.values()), list(range(1, 15)))
        self.assertEqual(list(lib.layout), list(kzrv.PARAMETERS))

    def test_layout_and_g_pset_alias_the_library_storage(self):
        lib = self.lib
        lib.layout = {p: 15 - i for i, p in zip(range(1, 15), kzrv.PARAMETERS)}
        mwb = ctypes.c_int32.in_dll(lib.raw.cdll, "global_variables_MP_mwb")
        self.assertEqual(mwb.value, 3)
        mwb.value = 7
        self.assertEqual(lib.layout["mwb"], 7)
        lib.init()
        self.assertEqual(mwb.value, 12)
        lib.g_pset[4] = 2.5
        again = (ctypes.c_double * 14).in_dll(lib.raw.cdll, "global_variables_MP_g_pset.data")
        self.assertEqual(again[4], 2.5)

    def test_validation_before_the_registry_is_set(self):
        self.assertEqual(self.lib.check(VALID), -8)
        self.lib.init()
        self.assertEqual(self.lib.check(VALID), 1)


class NormalKernels(unittest.TestCase):
    def test_phi_against_the_mpmath_table(self):
        for z, p, q in read_inc("phid_table.inc"):
            for x, want in ((z, p), (-z, q)):
                got = LIB.phi(x)
                self.assertLessEqual(abs(got - want), 3e-16 + 1.5e-8 * want, x)
                self.assertEqual(bits(LIB.phid_test(x)), bits(got))
                self.assertEqual(bits(LIB.raw.bivariate_trivariate_normal_MP_phi_(
                    legacy.ref(x))), bits(got))
        self.assertEqual(LIB.phi(0.0), 0.5)
        self.assertEqual(LIB.phi(float("inf")), 1.0)
        self.assertTrue(math.isnan(LIB.phi(nan)))

    def test_phi_vectorised(self):
        zs = [-1.0, 0.0, 2.5]
        self.assertEqual(LIB.phi(zs), [LIB.phi(z) for z in zs])
        if np is not None:
            got = LIB.phi(np.array(zs))
            self.assertIsInstance(got, np.ndarray)
            self.assertEqual(got.tolist(), [LIB.phi(z) for z in zs])

    def test_on_sequences_each_element_is_the_scalar_call(self):
        gen = RandomSets(9)
        v = [0.0, -0.0, 1.0, -1.0, 1e-310, 8.5, -40.0, math.inf, -math.inf, nan] + \
            [gen.uniform(-4.0, 4.0) for _ in range(40)]
        w = v[3:] + v[:3]
        r = [gen.uniform(-1.0, 1.0) for _ in v]
        x = [abs(t) / (1.0 + abs(t)) if math.isfinite(t) else 0.5 for t in v]
        cases = [(LIB.phi, (v,)), (LIB.phid_test, (v,)), (LIB.bvn, (v, w, r)),
                 (LIB.bvnd, (v, w, r)), (LIB.cdfbvn, (v, w, r)), (LIB.bvnd, (v, 0.5, r)),
                 (lambda q: LIB.pr(q, VALID), (x,)), (lambda q: LIB.pc(q, VALID), (x,)),
                 (lambda q: LIB.pf_numerator(q, VALID), (x,))]
        for fn, args in cases:
            got = fn(*args)
            self.assertIsInstance(got, list)
            rows = zip(*[a if isinstance(a, list) else [a] * len(v) for a in args])
            self.assertEqual([bits(g) for g in got], [bits(fn(*row)) for row in rows])
            if np is not None:
                arrays = fn(*[np.array(a) for a in args])
                self.assertEqual([bits(g) for g in arrays.tolist()], [bits(g) for g in got])

    def test_bvn_and_cdfbvn(self):
        for h, k, r, want in host_values("bvn"):
            self.assertLess(abs(LIB.bvn(h, k, r) - want), 2e-8, (h, k, r))
            self.assertEqual(bits(LIB.cdfbvn(-h, -k, r)), bits(LIB.bvn(h, k, r)))
        self.assertEqual(LIB.cdfbvn(0.0, 0.0, 0.0), 0.25)
        self.assertEqual(LIB.bvn([0.0, 0.5], 0.0, 0.5),
                         [LIB.bvn(0.0, 0.0, 0.5), LIB.bvn(0.5, 0.0, 0.5)])

    def test_bvnd(self):
        for h, k, r, want in host_values("bvn"):
            self.assertLess(abs(LIB.bvnd(h, k, r) - want), 5e-16, (h, k, r))

    def test_tvn_and_its_hand_over_variables(self):
        for row in host_values("tvn"):
            self.assertLess(abs(LIB.tvn(row[:3], row[3:6]) - row[6]), 1e-14, row)
        # h3 has the largest magnitude: variables 1 and 3 change places, then
        # the first is reflected.
        LIB.tvn((0.5, -0.4, 1.1), (0.3, -0.2, 0.4))
        s21, s31 = math.sqrt(1 - 0.4 * 0.4), math.sqrt(1 - 0.2 * 0.2)
        want = {"rho": (0.3 - (-0.4) * 0.2) / (s21 * s31), "b2p": -0.4 / s21,
                "rho21": -0.4 / s21, "b3p": 0.5 / s31, "rho31": 0.2 / s31}
        got = LIB.handover
        for name, value in want.items():
            self.assertAlmostEqual(got[name], value, delta=1e-15, msg=name)
        t = -0.7
        self.assertEqual(LIB.trvfnd(t), LIB.bvnd(t * got["rho21"] - got["b2p"],
                                                 t * got["rho31"] - got["b3p"], got["rho"])
                         * math.exp(-(t * t * 0.5)))


class Utilities(unittest.TestCase):
    def test_zeroin(self):
        dottie, = host_values("dottie")[0]
        x = LIB.zeroin(lambda x: math.cos(x) - x, 0.0, 1.0, 1e-12)
        self.assertLess(abs(x - dottie), 1e-12)
        calls = []
        self.assertEqual(LIB.zeroin(lambda x: calls.append(x) or x + 2.0, 0.0, 1.0, 1e-9), 0.0)
        self.assertEqual(calls, [0.0, 1.0], "no sign change: the two ends only")

    def test_an_exception_in_f_comes_back(self):
        def f(x):
            if x > 0.2:
                raise ZeroDivisionError("inside f")
            return x - 0.6
        with self.assertRaises(ZeroDivisionError):
            LIB.zeroin(f, 0.0, 1.0, 1e-9)

    def test_integration(self):
        self.assertLess(abs(LIB.integrate(math.exp, 0.0, 1.0, 1e-14) - (math.e - 1)), 1e-14)
        # Exact for this degree up to rounding and the last digits of the
        # stored weights.
        result, err = LIB.kronrod(lambda x: x ** 20, 0.0, 1.0)
        self.assertLess(abs(result - 1 / 21), 1e-15)
        self.assertTrue(0 <= err < 1e-14, err)

    def test_eigen(self):
        for row in host_values("eigen"):
            m = [[row[i + 3 * j] for j in range(3)] for i in range(3)]
            keep = [r[:] for r in m]
            e = LIB.eigen(m)
            self.assertEqual(m, keep, "the input is not changed")
            self.assertEqual(e.fault, 0)
            for got, want in zip(e.values, row[9:]):
                self.assertLess(abs(got - abs(want)), 1e-14)
            self.assertLess(abs(e.trace - sum(m[i][i] for i in range(3))), 1e-15)
            self.assertLess(abs(e.evsum - sum(e.values)), 1e-15)
            for j, lam in enumerate(row[9:]):
                u = [e.vectors[i][j] for i in range(3)]
                self.assertLess(abs(sum(c * c for c in u) - 1), 1e-14)
                mu = [sum(m[i][k] * u[k] for k in range(3)) for i in range(3)]
                self.assertLess(max(abs(mu[i] - lam * u[i]) for i in range(3)), 1e-13)
        self.assertEqual(LIB.eigen([[0.0]] * 0).fault, 1)

    @unittest.skipIf(np is None, "numpy not available")
    def test_eigen_numpy(self):
        m = np.array([[2.0, 1.0], [1.0, 2.0]])
        e = LIB.eigen(m)
        self.assertEqual(e.values.shape, (2,))
        np.testing.assert_allclose(e.values, [3.0, 1.0], atol=1e-15)
        np.testing.assert_allclose(m @ e.vectors, e.vectors * e.values, atol=1e-15)


class Model(unittest.TestCase):
    def test_response_and_prior_worked_examples(self):
        x = 0.5
        self.assertLess(abs(LIB.pr(x, VALID) - LIB.phi(math.sqrt(2.0))), 1e-16)
        self.assertEqual(LIB.pr(0.0, VALID), 1.0)
        self.assertEqual(LIB.pr([0.0, x], VALID), [1.0, LIB.pr(x, VALID)])
        s = list(VALID)
        s[2], s[3], s[8], s[7] = 0.0, 1.0, 2.0, 1.0
        phi1 = [p for z, p, _ in read_inc("phid_table.inc") if z == 1.0][0]
        self.assertLess(abs(LIB.pf_prior(s) - phi1), 3e-16)
        named = dict(zip(kzrv.PARAMETERS, s))
        self.assertEqual(LIB.pf_prior(named), LIB.pf_prior(s))

    def test_validation_codes(self):
        for pset, code in CODE_CASES:
            self.assertEqual(LIB.check(pset), code, pset)
            self.assertNotIn("unknown", legacy.describe(code))
        self.assertEqual(LIB.check([c[0] for c in CODE_CASES]), [c[1] for c in CODE_CASES])

    def test_batch_with_known_equilibria(self):
        rows = host_values("eq")
        sols = LIB.solve([r[:14] for r in rows], tol=1e-12)
        for sol, row in zip(sols, rows):
            x, pr, pa, prior = row[14:]
            # Two five-point bivariate probabilities (each within ~1e-8) per
            # residual evaluation.
            self.assertLess(abs(sol.x - x), 2e-8, row)
            self.assertLess(abs(sol.pr - pr), 2e-8, row)
            self.assertLess(abs(sol.pa - pa), 5e-8, row)
            self.assertLess(abs(sol.prior - prior), 1e-15, row)
        # a_A and w_A exchangeable: the posterior is 1/2 at every belief.
        self.assertLess(abs(sols[3].x - 0.5), 1e-12)
        self.assertEqual(sols[3].prior, 0.5)
        self.assertEqual(list(LIB.g_pset), rows[-1][:14], "g_pset holds the last set")
        self.assertEqual(LIB.solve(rows[0][:14], 1e-12), sols[0])

    def test_an_invalid_set_fills_the_batch_with_minus_one(self):
        bad = CODE_CASES[5][0]
        sols = LIB.solve([VALID, bad, VALID], 1e-10)
        self.assertEqual(sols, [legacy.Solution(-1.0, -1.0, -1.0, -1.0)] * 3)
        self.assertEqual(LIB.check([VALID, bad, VALID]), [1, -6, 1])
        self.assertEqual(list(LIB.g_pset), bad)

    def test_a_permuted_layout_gives_the_same_results(self):
        sets = [r[:14] for r in host_values("eq")]
        q = 0.3
        plain = (LIB.solve(sets, 1e-12), [LIB.check(s) for s, _ in CODE_CASES],
                 [(LIB.pr(q, s), LIB.pc(q, s), LIB.pf_numerator(q, s), LIB.pf_prior(s),
                   LIB.eq_pfrc(q, s)) for s in sets])
        try:
            LIB.layout = [p + 1 for p in REVERSED]
            self.assertEqual(LIB.layout["msa"], 14)
            moved = [permute(s, REVERSED) for s in sets]
            got = (LIB.solve(moved, 1e-12),
                   [LIB.check(permute(s, REVERSED)) for s, _ in CODE_CASES],
                   [(LIB.pr(q, s), LIB.pc(q, s), LIB.pf_numerator(q, s), LIB.pf_prior(s),
                     LIB.eq_pfrc(q, s)) for s in moved])
        finally:
            LIB.init()
        self.assertEqual(repr(got), repr(plain))

    def test_the_batch_is_zeroin_on_the_residual_of_g_pset(self):
        rows = host_values("eq")
        sol = LIB.solve(rows[1][:14], 1e-9)
        x = LIB.zeroin(LIB.raw.eq_pfrc_kzrv_func__, 0.0, 1.0, 1e-9)
        self.assertEqual(bits(x), bits(sol.x))
        res, pr, pa = LIB.eq_pfrc(x, rows[1][:14])
        self.assertEqual((pr, pa), (sol.pr, sol.pa))
        self.assertEqual(bits(LIB.eq_pfrc_func(x)), bits(res))
        self.assertLess(abs(res), 1e-8)

    def test_flat_array_batch_without_copy(self):
        rows = [r[:14] for r in host_values("eq")]
        flat = array.array("d", [v for r in rows for v in r])
        out = LIB.solve(flat, 1e-12)
        want = LIB.solve(rows, 1e-12)
        self.assertEqual(list(out), [v for s in want for v in s])
        with self.assertRaises(ValueError):
            LIB.solve(array.array("d", [0.0] * 13))

    @unittest.skipIf(np is None, "numpy not available")
    def test_numpy_batch_without_copy(self):
        rows = [r[:14] for r in host_values("eq")]
        a = np.asfortranarray(np.array(rows).T)
        self.assertTrue(a.flags.f_contiguous)
        seen = []
        real = LIB.raw.solve_eq_kzrv__

        def spy(n, psets, tol, results):
            seen.append((ctypes.cast(psets, ctypes.c_void_p).value,
                         ctypes.cast(results, ctypes.c_void_p).value))
            return real(n, psets, tol, results)

        out = np.zeros((4, len(rows)), order="F")
        with mock.patch.object(LIB.raw, "solve_eq_kzrv__", spy):
            got = LIB.solve(a, 1e-12, out=out)
            c_order = LIB.solve(np.ascontiguousarray(a), 1e-12)
        self.assertIs(got, out)
        self.assertEqual(seen[0], (a.ctypes.data, out.ctypes.data), "no copy on the way in or out")
        self.assertNotEqual(seen[1][0], a.ctypes.data)
        want = LIB.solve(rows, 1e-12)
        self.assertEqual(got.T.tolist(), [list(s) for s in want])
        self.assertEqual(c_order.tolist(), got.tolist())
        self.assertEqual(LIB.solve(a[:, 0], 1e-12).tolist(), list(want[0]))


class Surface(unittest.TestCase):
    def test_only_lib_kzrvs_own_surface(self):
        for name in ("solve_threaded", "validate_sets", "Reentrant", "equilibria"):
            self.assertFalse(hasattr(legacy, name), name)
            self.assertFalse(hasattr(legacy.Library, name), name)
        self.assertEqual(legacy.zeroin(lambda x: x + 2.0, 0.0, 1.0, 1e-9), 0.0)


if __name__ == "__main__":
    unittest.main()
