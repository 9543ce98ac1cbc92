"""The ctypes signatures of the libraries, after include/lib_kzrv.h,
include/kzrv.h and include/kzrv_certified.h: the one place that knows them.

lib_kZRV takes every argument by address; libkzrv takes scalars by value,
inputs through const pointers and counts as 64-bit integers."""
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char_p, c_double, c_int32, c_int64,
                    c_ssize_t, c_void_p)

# The quantities of a parameter set in the default layout (lib_kZRV's index
# registry names, which are libkzrv's kzrv_quantity_name values).
REGISTRY_PREFIX = "global_variables_MP_"
G_PSET = "global_variables_MP_g_pset.data"
HANDOVER_NAMES = ("b2p", "b3p", "rho", "rho21", "rho31")
HANDOVER_PREFIX = "bivariate_trivariate_normal_MP_"

# lib_kZRV: a scalar function of one double passed by address (zeroin_,
# adoned_, krnrdd_).
SCALAR_FN = CFUNCTYPE(c_double, POINTER(c_double))

# libkzrv: double (*kzrv_function)(double x, void *context).
KZRV_FUNCTION = CFUNCTYPE(c_double, c_double, c_void_p)
# kzrv_range_function: work(context, first, last) for kzrv_parallel_for.
KZRV_RANGE_FUNCTION = CFUNCTYPE(None, c_void_p, c_int64, c_int64)


class Dim(Structure):
    """Distance between successive elements (in elements) and extent."""
    _fields_ = [("stride", c_ssize_t), ("extent", c_ssize_t)]


class MatrixView(Structure):
    """kzrv_matrix_view: element (1, 1) and the row, then column, dimension."""
    _fields_ = [("base", POINTER(c_double)), ("dim", Dim * 2)]


class VectorView(Structure):
    """kzrv_vector_view: element 1 and its one dimension."""
    _fields_ = [("base", POINTER(c_double)), ("dim", Dim * 1)]


class Handover(Structure):
    """kzrv_handover: the conditional bivariate problem of the trivariate
    integrand."""
    _fields_ = [(name, c_double) for name in HANDOVER_NAMES]


class Options(Structure):
    """kzrv_options: its size as this caller knows it, the root finder's
    tolerance, the number of threads, the method, the scan's grid and the
    selection rule."""
    _fields_ = [("size", c_int64), ("tol", c_double), ("threads", c_int32),
                ("method", c_int32), ("grid", c_int64), ("select", c_int32)]


class CertifiedOptions(Structure):
    """kzrv_certified_options: its size as this caller knows it, the
    intervals enclosed per set, the time limit per set (0: none), the
    threads and the integrands' evaluations per set."""
    _fields_ = [("size", c_int64), ("max_intervals", c_int64), ("max_seconds", c_double),
                ("threads", c_int32), ("max_evaluations", c_int64)]


class Field(Structure):
    """kzrv_field: one field of a result table, its kind and where its
    value is read from."""
    _fields_ = [("name", c_char_p), ("kind", c_int32), ("source", c_int32), ("index", c_int32)]


class Rows(Structure):
    """kzrv_rows: the caller's buffers for the rows of a table that varies
    per set (capacity, then each row's set, count, item number, values,
    info, sensitivities), and what a call wrote (rows, sets done, rows
    needed)."""
    _fields_ = [("capacity", c_int64), ("sets", POINTER(c_int64)), ("counts", POINTER(c_int64)),
                ("items", POINTER(c_int64)), ("values", POINTER(c_double)),
                ("info", POINTER(c_int32)), ("sensitivities", POINTER(c_double)),
                ("rows", c_int64), ("done", c_int64), ("needs", c_int64)]


class RootResult(Structure):
    """kzrv_root_result: what kzrv_find_root found."""
    _fields_ = [("x", c_double), ("fx", c_double), ("evaluations", c_int64),
                ("sign_change", c_int32), ("converged", c_int32)]


class BranchOptions(Structure):
    """kzrv_branch_options: its size as this caller knows it, the
    tolerance, the largest step, the point budget, the scans' grid and the
    number of interior scans."""
    _fields_ = [("size", c_int64), ("tol", c_double), ("max_step", c_double),
                ("max_points", c_int64), ("grid", c_int64), ("scans", c_int64)]


class MapOptions(Structure):
    """kzrv_map_options: its size as this caller knows it, the tolerance,
    the largest step, the point budget, the interior lines, the cells of the
    region grid along each axis and the scans' grid."""
    _fields_ = [("size", c_int64), ("tol", c_double), ("max_step", c_double),
                ("max_points", c_int64), ("lines", c_int64), ("cells", c_int64),
                ("grid", c_int64)]


_PD = POINTER(c_double)
_PI = POINTER(c_int32)

# lib_kZRV: name -> (restype, argtypes).
LEGACY = {
    "init_kzrv_dll__": (c_int32, []),
    "solve_eq_kzrv__": (c_int32, [_PI, _PD, _PD, _PD]),
    "eq_pfrc_kzrv__": (c_int32, [_PD, _PD, _PD]),
    "eq_pfrc_kzrv_func__": (c_double, [_PD]),
    "get_pr_kzrv__": (c_int32, [_PD, _PD, _PD]),
    "get_pc_kzrv__": (c_int32, [_PD, _PD, _PD]),
    "get_pf_numerator_kzrv__": (c_int32, [_PD, _PD, _PD]),
    "get_pf_prior_kzrv__": (c_int32, [_PD, _PD]),
    "isok_pset__": (c_int32, [_PD]),
    "get_cdfbvn__": (c_int32, [_PD, _PD, _PD, _PD]),
    "phid_test__": (c_int32, [_PD, _PD]),
    "bivariate_trivariate_normal_MP_phid_": (c_double, [_PD]),
    "bivariate_trivariate_normal_MP_phi_": (c_double, [_PD]),
    "bivariate_trivariate_normal_MP_bvn_": (c_double, [_PD, _PD, _PD]),
    "bivariate_trivariate_normal_MP_bvnd_": (c_double, [_PD, _PD, _PD]),
    "bivariate_trivariate_normal_MP_krnrdd_": (c_int32, [_PD, _PD, SCALAR_FN, _PD, _PD]),
    "bivariate_trivariate_normal_MP_adoned_": (c_double, [SCALAR_FN, _PD, _PD, _PD]),
    "bivariate_trivariate_normal_MP_tvnd_": (c_double, [_PD, _PD]),
    "bivariate_trivariate_normal_MP_trvfnd_": (c_double, [_PD]),
    "zeroin_": (c_double, [SCALAR_FN, _PD, _PD, _PD, _PD]),
    "eigen_MP_kaiser_": (c_int32, [POINTER(MatrixView), _PI, _PI, POINTER(VectorView),
                                   _PD, _PD, _PI]),
}

# libkzrv: name -> (restype, argtypes).
REENTRANT = {
    "kzrv_version": (c_int32, []),
    "kzrv_version_string": (c_char_p, []),
    "kzrv_code_meaning": (c_char_p, [c_int32]),
    "kzrv_status_name": (c_char_p, [c_int32]),
    "kzrv_quantity_name": (c_char_p, [c_int32]),
    "kzrv_status_description": (c_char_p, [c_int32]),
    "kzrv_quantity_description": (c_char_p, [c_int32]),
    "kzrv_method_name": (c_char_p, [c_int32]),
    "kzrv_selection_name": (c_char_p, [c_int32]),
    "kzrv_item_kind_name": (c_char_p, [c_int32]),
    "kzrv_table_size": (c_int32, [c_int32, c_int32]),
    "kzrv_table_field": (c_int32, [c_int32, c_int32, POINTER(Field)]),
    "kzrv_options_problem": (c_char_p, [POINTER(Options), c_int32]),
    "kzrv_start_problem": (c_char_p, [POINTER(Options), c_int32]),
    "kzrv_scan_option_problem": (c_char_p, [c_int32, c_char_p]),
    "kzrv_thread_count": (c_int32, [c_int32]),
    "kzrv_default_options": (None, [POINTER(Options)]),
    "kzrv_solve": (c_int32, [c_int64, _PD, _PI, POINTER(Options), _PD, _PI, _PD]),
    "kzrv_solve_from": (c_int32, [c_int64, _PD, _PI, POINTER(Options), _PD, _PD, _PD, _PI,
                                  _PD]),
    "kzrv_solve_vjp": (c_int32, [c_int64, _PD, _PI, POINTER(Options), _PD, _PI, c_int32, _PD,
                                 _PD, _PI]),
    "kzrv_derivative_name": (c_char_p, [c_int32]),
    "kzrv_solve_batch": (c_int32, [c_int64, _PD, _PI, c_double, c_int32, _PD, _PI]),
    "kzrv_equilibria": (c_int64, [_PD, _PI, c_double, c_int64, c_int64, _PD]),
    "kzrv_equilibria_opt": (c_int64, [_PD, _PI, POINTER(Options), c_int64, c_int64, _PD, _PD]),
    "kzrv_equilibria_rows": (c_int32, [c_int64, _PD, _PI, POINTER(Options), c_int64,
                                       POINTER(Rows)]),
    "kzrv_pr": (c_double, [c_double, _PD, _PI]),
    "kzrv_prior": (c_double, [_PD, _PI]),
    "kzrv_pc": (c_double, [c_double, _PD, _PI]),
    "kzrv_pfn": (c_double, [c_double, _PD, _PI]),
    "kzrv_residual": (c_double, [c_double, _PD, _PI, _PD, _PD]),
    "kzrv_residual_refined": (c_double, [c_double, _PD, _PI, _PD, _PD, _PD]),
    "kzrv_validate": (c_int32, [_PD, _PI]),
    "kzrv_validate_sets": (c_int32, [_PI, _PD, _PI, _PI]),
    "kzrv_phid": (c_double, [c_double]),
    "kzrv_bvn": (c_double, [c_double, c_double, c_double]),
    "kzrv_cdfbvn": (c_double, [c_double, c_double, c_double]),
    "kzrv_bvnd": (c_double, [c_double, c_double, c_double]),
    "kzrv_tvnd": (c_double, [_PD, _PD]),
    "kzrv_tvnd_handover": (c_double, [_PD, _PD, POINTER(Handover)]),
    "kzrv_trvfnd": (c_double, [c_double, POINTER(Handover)]),
    "kzrv_krnrdd": (c_double, [c_double, c_double, KZRV_FUNCTION, c_void_p, _PD]),
    "kzrv_adoned": (c_double, [KZRV_FUNCTION, c_void_p, c_double, c_double, c_double]),
    "kzrv_zeroin": (c_double, [KZRV_FUNCTION, c_void_p, c_double, c_double, c_double,
                               c_double]),
    "kzrv_find_root": (c_int32, [KZRV_FUNCTION, c_void_p, c_double, c_double, c_double,
                                 c_double, POINTER(RootResult)]),
    "kzrv_kaiser": (c_int32, [_PD, c_int64, c_int32, _PD, _PD, _PD]),
    "kzrv_parallel_for": (c_int32, [c_int64, c_int32, c_int64, KZRV_RANGE_FUNCTION, c_void_p]),
    "kzrv_default_branch_options": (None, [POINTER(BranchOptions)]),
    "kzrv_branch_options_problem": (c_char_p, [POINTER(BranchOptions), c_int32, c_double,
                                               c_double]),
    "kzrv_branches": (c_int32, [_PD, _PI, c_int32, c_double, c_double,
                                POINTER(BranchOptions), c_int64, _PD, _PI, c_int64, _PD,
                                _PI, c_int64, _PD, _PI, POINTER(c_int64)]),
    "kzrv_branch_status_name": (c_char_p, [c_int32]),
    "kzrv_branch_origin_name": (c_char_p, [c_int32]),
    "kzrv_default_map_options": (None, [POINTER(MapOptions)]),
    "kzrv_map_options_problem": (c_char_p, [POINTER(MapOptions), c_int32, c_double, c_double,
                                            c_int32, c_double, c_double]),
    "kzrv_map": (c_int32, [_PD, _PI, c_int32, c_double, c_double, c_int32, c_double, c_double,
                           POINTER(MapOptions), c_int64, _PD, _PI, c_int64, _PD, _PI, c_int64,
                           _PD, _PI, c_int64, _PD, _PI, POINTER(c_int64), _PD]),
    "kzrv_curve_end_name": (c_char_p, [c_int32]),
    "kzrv_curve_origin_name": (c_char_p, [c_int32]),
}

# libkzrv_certified, the optional certified scan: name -> (restype, argtypes).
CERTIFIED = {
    "kzrv_certified_default_options": (None, [POINTER(CertifiedOptions)]),
    "kzrv_certified_options_problem": (c_char_p, [POINTER(CertifiedOptions)]),
    "kzrv_certified_kind_name": (c_char_p, [c_int32]),
    "kzrv_certified_rows": (c_int32, [c_int64, _PD, _PI, POINTER(CertifiedOptions), c_int64,
                                      POINTER(Rows)]),
}

# Codes of include/kzrv.h that are not validation codes.
ERROR_ARGUMENT = -100
# A rows call: the set it starts at needs more rows than the buffers hold.
NEED_ROOM = 2
# kzrv_branches: no equilibrium at theta = from (the other scans' branches given).
BRANCHES_NO_START = 1

# enum kzrv_table, enum kzrv_field_kind, enum kzrv_field_source.
TABLE_SOLVE, TABLE_EQUILIBRIA, TABLE_CHECK, TABLE_CERTIFIED = 0, 1, 2, 3
TABLE_MAP_POINTS, TABLE_MAP_CUSPS, TABLE_MAP_CURVES, TABLE_MAP_REGIONS = 4, 5, 6, 7
TABLE_FOLLOW = 8
TABLE_BRANCH_POINTS, TABLE_BRANCH_FOLDS, TABLE_BRANCHES = 9, 10, 11
KIND_REAL, KIND_INTEGER, KIND_BOOLEAN, KIND_TEXT = 0, 1, 2, 3
(SOURCE_ROW, SOURCE_VALUES, SOURCE_INFO, SOURCE_STATUS, SOURCE_MEANING, SOURCE_SENSITIVITY,
 SOURCE_COUNT, SOURCE_ROOT, SOURCE_KIND, SOURCE_POSITION, SOURCE_CURVE_END,
 SOURCE_CURVE_ORIGIN, SOURCE_BRANCH_STATUS, SOURCE_BRANCH_ORIGIN) = range(14)
# kzrv_map: the set is invalid at the base cell (no cells).
MAP_NO_BASE = 1
