"""kzrv.equilibria(certified=True): the items of libkzrv_certified's
certified scan in libkzrv's certified table, against the mpmath enclosures
of tests/reference/certified_table.inc and bit for bit against a direct
ctypes call of kzrv_certified_rows.  Skipped where the optional
component is not built (only the error that says so is tested then).

Run with the package installed (tests/bindings/python/make_venv.py):
    PYTHONPATH=tests/bindings/python venv/bin/python -m unittest test_certified
"""
import ctypes
import math
import os
import unittest
from unittest import mock

import kzrv
from kzrv import _loading, _signatures
from kzrv._inputs import np
from support import (REVERSED, VALID, bits, exported_functions, header_signatures,
                     library_fields, list_signatures, permute, read_inc)

try:
    LIB = _loading.certified()
except kzrv.Unavailable:
    LIB = None
needs_component = unittest.skipIf(LIB is None, "libkzrv_certified is not built")

pd = None
if np is not None:
    try:
        import pandas as pd
    except ImportError:
        pd = None

nan = float("nan")
BAD_VB = VALID[:13] + [2.0]  # corr(v_B, w_B) = 2: code -6
# A generous wall time: the items must not depend on the machine's load.
BUDGET = dict(max_seconds=60.0)


def oracle():
    """(set, [(kind, below, above)]) of the mpmath table: the exact root or
    jump lies in [below, above]; kind 0 root, 1 root at 0, 2 jump."""
    rows = []
    for r in read_inc("certified_table.inc"):
        count, items = int(r[14]), r[15:]
        rows.append((r[:14], [(int(items[3 * i]), items[3 * i + 1], items[3 * i + 2])
                              for i in range(count)]))
    return rows


THREE_ROOTS = oracle()[0]


def plain(field):
    return field.tolist() if np is not None and isinstance(field, np.ndarray) else list(field)


def direct(sets):
    """The items of each set by one ctypes call of kzrv_certified_rows with
    room for all: [(x_lower, x_upper, kind name, sign at x_lower, sign at
    x_upper, code)] per set, or the negative code."""
    cdll = ctypes.CDLL(LIB.path)
    fn = cdll.kzrv_certified_rows
    n, room = len(sets), 64 * len(sets)
    flat = (ctypes.c_double * (14 * n))(*[v for s in sets for v in s])
    opt = _signatures.CertifiedOptions()
    cdll.kzrv_certified_default_options(ctypes.byref(opt))
    opt.max_seconds = BUDGET["max_seconds"]
    owner, count, item = ((ctypes.c_int64 * room)() for _ in range(3))
    bounds = (ctypes.c_double * (2 * room))()
    info = (ctypes.c_int32 * (4 * room))()
    r = _signatures.Rows(room, owner, count, item, bounds, info, None, 0, 0, 0)
    assert fn(ctypes.c_int64(n), flat, None, ctypes.byref(opt), ctypes.c_int64(0),
              ctypes.byref(r)) == 0
    assert r.done == n
    name = cdll.kzrv_certified_kind_name
    name.restype = ctypes.c_char_p
    out = [[] for _ in range(n)]
    for k in range(r.rows):
        j = owner[k]
        if item[k] == 0:
            out[j] = info[4 * k + 3] if info[4 * k + 3] < 0 else []
            continue
        out[j].append((bounds[2 * k], bounds[2 * k + 1], name(info[4 * k]).decode(),
                       info[4 * k + 1], info[4 * k + 2], info[4 * k + 3]))
    return out


def rows(got):
    """The rows of a CertifiedItems as tuples in the table's order."""
    fields = [plain(f) for f in got]
    return [tuple(f[k] for f in fields) for k in range(len(fields[0]))]


def expected_rows(sets):
    """The table's rows for the direct call's items, floats as bits."""
    want = []
    for j, items in enumerate(direct(sets)):
        if isinstance(items, int) or not items:
            code = items if isinstance(items, int) else 1
            want.append((j + 1, 0, 0, bits(nan), bits(nan), None, 2, 2, code,
                         kzrv.meaning(code)))
            continue
        for k, (lo, hi, kind, s_lo, s_hi, code) in enumerate(items):
            want.append((j + 1, len(items), k + 1, bits(lo), bits(hi), kind, s_lo, s_hi, code,
                         kzrv.meaning(code)))
    return want


def as_bits(table_rows):
    return [r[:3] + (bits(r[3]), bits(r[4])) + r[5:] for r in table_rows]


CERTIFIED = library_fields(3)


class Absent(unittest.TestCase):
    def test_a_missing_component_is_a_clear_error_of_the_call(self):
        with mock.patch.dict(os.environ, {_loading.CERTIFIED_ENV: "/nowhere/libkzrv_certified.so"}):
            with self.assertRaisesRegex(kzrv.Unavailable, "optional component that is not "
                                                          "installed"):
                kzrv.equilibria(VALID, certified=True)
        # The rest of the package works without it.
        self.assertEqual(kzrv.solve(VALID).status, "root")


@needs_component
class Binding(unittest.TestCase):
    def test_every_function_of_the_header_with_its_types(self):
        protos = header_signatures("kzrv_certified.h")
        listed = list_signatures(os.path.join("certified", "symbols.list"))
        self.assertEqual(set(protos), exported_functions(os.path.join("certified",
                                                                      "symbols.list")))
        self.assertEqual(set(_signatures.CERTIFIED), set(protos))
        for name, want in protos.items():
            self.assertEqual(_signatures.CERTIFIED[name], want, name)
            self.assertEqual(listed[name], want, name)
            fn = getattr(LIB, name)
            self.assertEqual((fn.restype, fn.argtypes), want, name)


@needs_component
class Items(unittest.TestCase):
    def test_three_simple_items_hold_the_exact_roots(self):
        pset, want = THREE_ROOTS
        got = kzrv.equilibria(pset, certified=True, **BUDGET)
        self.assertIsInstance(got, kzrv.CertifiedItems)
        self.assertEqual(list(got._fields), CERTIFIED)
        self.assertEqual(plain(got.kind), ["simple"] * 3)
        self.assertEqual(plain(got.items), [3, 3, 3])
        self.assertEqual(plain(got.item), [1, 2, 3])
        self.assertEqual(plain(got.code), [1, 1, 1])
        lower, upper = plain(got.x_lower), plain(got.x_upper)
        for k, (kind, below, above) in enumerate(want):
            # The exact root lies in [below, above], adjacent doubles.
            self.assertEqual(kind, 0)
            self.assertLessEqual(lower[k], below, k)
            self.assertGreaterEqual(upper[k], above, k)
            # r changes sign strictly across a simple item.
            self.assertEqual(got.sign_lower[k] * got.sign_upper[k], -1, k)
        for k, near in enumerate((5.7475450e-9, 0.25372051263, 0.99999999999313)):
            self.assertAlmostEqual(lower[k] / near, 1.0, places=7)

    def test_bit_for_bit_the_direct_call(self):
        sets = [THREE_ROOTS[0], VALID, BAD_VB, [nan] * 14] + [s for s, _ in oracle()[4:]]
        want = expected_rows(sets)
        self.assertEqual(as_bits(rows(kzrv.equilibria(sets, certified=True, **BUDGET))), want)
        # The same under another layout, on two threads.
        moved = [permute(s, REVERSED) for s in sets]
        got = kzrv.equilibria(moved, layout=[p + 1 for p in REVERSED], certified=True,
                              threads=2, **BUDGET)
        self.assertEqual(as_bits(rows(got)), want)

    def test_an_invalid_set_is_one_row_with_its_code(self):
        for pset, code in ((BAD_VB, -6), ([nan] * 14, -9)):
            got = rows(kzrv.equilibria(pset, certified=True))
            self.assertEqual(len(got), 1)
            row = dict(zip(CERTIFIED, got[0]))
            self.assertEqual((row["row"], row["items"], row["item"], row["kind"], row["code"],
                              row["meaning"]), (1, 0, 0, None, code, kzrv.meaning(code)))
            self.assertTrue(math.isnan(row["x_lower"]) and math.isnan(row["x_upper"]))

    def test_rows_a_call_at_a_time_are_the_rows_of_one_call(self):
        from kzrv import _certified
        sets = [THREE_ROOTS[0], BAD_VB, THREE_ROOTS[0], VALID]
        want = as_bits(rows(kzrv.equilibria(sets, certified=True, **BUDGET)))
        for size in (1, 3):
            with mock.patch.object(_certified, "ROWS", size):
                self.assertEqual(as_bits(rows(kzrv.equilibria(sets, certified=True, **BUDGET))),
                                 want)

    def test_arguments_of_the_other_scan_are_refused_by_name(self):
        cases = [(dict(certified=True, method="refined"), ValueError,
                  "^method does not apply to the certified scan$"),
                 (dict(certified=True, method="legacy"), ValueError, "^method does not apply"),
                 (dict(certified=True, sensitivities=True), ValueError,
                  "^sensitivities does not apply"),
                 (dict(certified=True, tol=1e-8), ValueError, "^tol does not apply"),
                 (dict(certified=True, grid=10), ValueError, "^grid does not apply"),
                 (dict(max_intervals=10), ValueError,
                  "^max_intervals applies to the certified scan only$"),
                 (dict(max_seconds=1.0), ValueError, "^max_seconds applies to the certified"),
                 (dict(certified=True, max_intervals=0), ValueError,
                  "^max_intervals must be >= 1$"),
                 (dict(certified=True, max_seconds=nan), ValueError,
                  "^max_seconds must be a finite number >= 0 \\(0: no time limit\\)$"),
                 (dict(certified=True, threads=-1), ValueError, "^threads must be >= 0$"),
                 (dict(certified=True, max_intervals=1.5), TypeError, "^max_intervals"),
                 (dict(certified=1), TypeError, "^certified: ")]
        for kwargs, error, words in cases:
            with self.subTest(**kwargs):
                with self.assertRaisesRegex(error, words):
                    kzrv.equilibria([VALID], **kwargs)

    @unittest.skipIf(pd is None, "pandas is not installed")
    def test_a_frame_carries_its_columns_then_the_table(self):
        sets = [THREE_ROOTS[0], BAD_VB]
        df = pd.DataFrame(sets, columns=kzrv.PARAMETERS, index=["a", "b"])
        df.insert(0, "id", [7, 8])
        got = kzrv.equilibria(df, certified=True, **BUDGET).to_frame()
        self.assertEqual(list(got.columns), ["id"] + CERTIFIED)
        self.assertEqual(list(got.index), ["a"] * 3 + ["b"])
        self.assertEqual(got["id"].tolist(), [7, 7, 7, 8])
        plain_rows = [tuple(r) for r in got[CERTIFIED].astype(object).itertuples(index=False)]
        self.assertEqual(as_bits(plain_rows), expected_rows(sets))


if __name__ == "__main__":
    unittest.main()
