"""Loading lib_kZRV and binding its exported routines and data with ctypes.

Every routine takes its arguments by address: scalars travel as pointers to
ctypes doubles and 32-bit integers, arrays as pointers to their first
element, two-dimensional arrays column by column.  The signatures follow
include/lib_kzrv.h.
"""
import ctypes
import os
import sys
from ctypes import (CFUNCTYPE, POINTER, Structure, byref, c_double, c_int32,
                    c_ssize_t)

LIBRARY_ENV = "KZRV_LIBRARY"


def shared_library_file(stem):
    """The file name of the shared library stem on this platform."""
    if sys.platform == "win32":
        return stem + ".dll"
    if sys.platform == "darwin":
        return stem + ".dylib"
    return stem + ".so"


LIBRARY_FILE = shared_library_file("lib_kZRV")

# The quantities of a parameter set, in the default layout (position i + 1).
PARAMETERS = ("msa", "mva", "maa", "mwa", "svva", "svaa", "svwa", "sawa",
              "swwa", "mcb", "mvb", "mwb", "svvb", "svwb")

# A scalar function of one double passed by address, for zeroin_, adoned_
# and krnrdd_.
SCALAR_FN = CFUNCTYPE(c_double, POINTER(c_double))


class Dim(Structure):
    """Distance between successive elements (in elements) and extent."""
    _fields_ = [("stride", c_ssize_t), ("extent", c_ssize_t)]


class MatrixView(Structure):
    """kzrv_matrix_view: element (1, 1) and the row, then column, dimension."""
    _fields_ = [("base", POINTER(c_double)), ("dim", Dim * 2)]


class VectorView(Structure):
    """kzrv_vector_view: element 1 and its one dimension."""
    _fields_ = [("base", POINTER(c_double)), ("dim", Dim * 1)]


_PD = POINTER(c_double)
_PI = POINTER(c_int32)

# name: (restype, argtypes), as declared in lib_kzrv.h.
ROUTINES = {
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

REGISTRY = tuple("global_variables_MP_" + p for p in PARAMETERS)
G_PSET = "global_variables_MP_g_pset.data"
HANDOVER = tuple("bivariate_trivariate_normal_MP_" + v
                 for v in ("b2p", "b3p", "rho", "rho21", "rho31"))


class Unavailable(AttributeError):
    """The loaded library does not export the routine asked for."""


def find_library(path=None):
    """The file to load: `path` (a file, or a directory holding it), else the
    environment variable KZRV_LIBRARY, else the library installed with this
    package, else the bare file name, which the dynamic loader looks up on
    its own search path."""
    return locate(path, LIBRARY_ENV, "LIBRARY", LIBRARY_FILE)


def locate(path, env, installed, file, beside=None):
    """The library file to load: `path` (a file, or a directory holding
    `file`), else the environment variable `env`, else `file` next to the
    library file `beside` where there is one, else the path that the
    installation recorded as `installed` in _installed.py, else the bare
    file name for the dynamic loader's search."""
    if path is None:
        path = os.environ.get(env) or None
    if path is None and beside is not None and os.path.dirname(os.fspath(beside)):
        candidate = os.path.join(os.path.dirname(os.path.abspath(beside)), file)
        if os.path.exists(candidate):
            path = candidate
    if path is None:
        try:
            from . import _installed
            if os.path.exists(getattr(_installed, installed, "")):
                path = getattr(_installed, installed)
        except ImportError:
            pass
    if path is None:
        return file
    path = os.fspath(path)
    if os.path.isdir(path):
        path = os.path.join(path, file)
    return path


class Binding:
    """The routines and module data of one loaded lib_kZRV.

    Routines are attributes under their exported names, typed after
    lib_kzrv.h; a routine the library does not export raises Unavailable
    when it is looked up.  The data symbols are ctypes objects that alias
    the library's storage: `registry` (14 int32), `g_pset` (14 doubles) and
    `handover` (b2p, b3p, rho, rho21, rho31)."""

    def __init__(self, path=None):
        self.path = find_library(path)
        mode = getattr(os, "RTLD_LOCAL", 0) | getattr(os, "RTLD_NOW", 0)
        self.cdll = ctypes.CDLL(self.path, mode=mode)
        self.missing = set()
        for name, (restype, argtypes) in ROUTINES.items():
            try:
                fn = getattr(self.cdll, name)
            except AttributeError:
                self.missing.add(name)
                continue
            fn.restype = restype
            fn.argtypes = argtypes
            setattr(self, name, fn)
        self.registry = [c_int32.in_dll(self.cdll, n) for n in REGISTRY]
        # dlsym takes the dotted name as it is; only ctypes attribute access
        # would trip over the dot.
        self.g_pset = (c_double * 14).in_dll(self.cdll, G_PSET)
        self.handover = {n.rsplit("_MP_", 1)[1]: c_double.in_dll(self.cdll, n)
                         for n in HANDOVER}

    def __getattr__(self, name):
        if name in ROUTINES:
            raise Unavailable("%s does not export %s" % (self.path, name))
        raise AttributeError(name)

    def has(self, name):
        return name in ROUTINES and name not in self.missing


def as_double_fn(f):
    """A SCALAR_FN for `f`: a Python callable of one float, or a routine of
    the library of the same shape (such as eq_pfrc_kzrv_func__).

    Returns (fn, errors): an exception raised by a Python `f` is kept in
    `errors` and the callback returns NaN from then on; the caller raises it
    once the library call has returned."""
    if isinstance(f, ctypes._CFuncPtr):
        return ctypes.cast(f, SCALAR_FN), []
    errors = []

    def trampoline(px):
        if errors:
            return float("nan")
        try:
            return float(f(px[0]))
        except BaseException as exc:  # noqa: B902 - re-raised after the call
            errors.append(exc)
            return float("nan")

    return SCALAR_FN(trampoline), errors


def raise_first(errors):
    if errors:
        raise errors[0]


def ref(x):
    """A double passed by address."""
    return byref(c_double(x))
