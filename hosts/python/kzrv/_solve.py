"""Per-set solve and validation through libkzrv's kzrv_solve and
kzrv_validate_sets.

Each set is validated and solved on its own: an invalid set gets NaN
results, status "invalid", its code and meaning, and the others are
solved.  Results are a Solution of numpy arrays (lists without numpy), of
scalars for one set, or a DataFrame for a DataFrame.
"""
import array
import collections
import ctypes

from . import _inputs
from ._inputs import INT32, np
from ._loading import reentrant
from ._names import PARAMETERS, STATUSES, meaning
from ._signatures import ERROR_ARGUMENT, METHODS, Options

_lib = reentrant()

FIELDS = ("x", "pr", "pa", "prior", "residual", "status", "code", "meaning", "bracketed",
          "nan_at_zero")
SENSITIVITY_FIELDS = ("dx", "dpr", "dpa")

Solution = collections.namedtuple("Solution", FIELDS)
Solution.__doc__ = """The solve of each set: the belief x* (the equilibrium),
pr(x*), pa(x*), the prior P(w_A > a_A), the residual r(x*), the status
("root"; "end": no sign change on [0, 1], x* the end with the smaller |r|;
"jump": the bracket closed on a discontinuity of r; "invalid"), the
validation code and its meaning, whether r at the ends has strictly
opposite signs, and whether r(0) is NaN (the search then ran on
[2^-1022, 1]).  With the refined method a root where dr/dx is 0 or NaN
has the status "flat".  An invalid set has NaN values."""

SolutionWithSensitivities = collections.namedtuple("SolutionWithSensitivities",
                                                   FIELDS + SENSITIVITY_FIELDS)
SolutionWithSensitivities.__doc__ = Solution.__doc__ + """  dx, dpr and dpa
are the derivatives of x*, pr(x*) and pa(x*) with respect to the 14
quantities in the order of PARAMETERS (whatever the layout), (n, 14)
arrays: by the implicit function theorem at a root, with x* held fixed at
an end of the interval, NaN for a jump, a flat root or an invalid set."""


def _buffers(n, rows, kind):
    if np is not None:
        return np.empty((rows, n), dtype=np.float64 if kind == "d" else np.int32, order="F")
    return array.array(kind, bytes((8 if kind == "d" else 4) * rows * n))


def _address(buf, ctype):
    address = buf.ctypes.data if np is not None else buf.buffer_info()[0]
    return ctypes.cast(address, ctypes.POINTER(ctype))


def _rows(buf, rows, n):
    """Row i of a (rows, n) column-ordered buffer, as arrays or lists."""
    if np is not None:
        return [buf[i] for i in range(rows)]
    return [list(buf[i::rows]) for i in range(rows)]


def options(tol, threads, method):
    """kzrv_options from checked arguments."""
    opt = Options()
    _lib.kzrv_default_options(ctypes.byref(opt))
    opt.tol = _inputs.real(tol, "tol")
    opt.threads = _inputs.integer(threads, "threads", 0, INT32[1])
    opt.method = METHODS[_inputs.choice(method, "method", tuple(METHODS))]
    return opt


def solve(psets, tol=1e-10, *, method="legacy", sensitivities=False, threads=0, layout=None,
          axis=None):
    """The equilibrium of each parameter set, each validated and solved on
    its own (kzrv_solve).

    psets: one set (14 numbers in the order of PARAMETERS, or a mapping
    from every name to its number), a list of sets, an (n, 14) array (one
    set a row; axis=0 reads one set a column, and a (14, 14) array needs
    axis), a pandas DataFrame with a column per quantity or a Series.
    tol: the root finder's tolerance, absolute and relative.
    method: "legacy" (the batch solver's bits) or "refined" (the refined
    bivariate method and a Newton iteration on dr/dx; x* to about 1e-15
    where pa(x*) >= 1e-3, tolerances down to about 1e-14).
    sensitivities: also the derivatives dx, dpr, dpa (method "refined").
    threads: 0 for one per core; never more than cores or sets.
    layout: where each quantity sits in sets given as numbers: 14
    one-based positions in the order of PARAMETERS, or a mapping by name.

    Returns a Solution (SolutionWithSensitivities): numpy arrays, one
    element per set; scalars for one set; a DataFrame (same index, the
    derivatives as columns dx_d<name>, dpr_d<name>, dpa_d<name>) for a
    DataFrame."""
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    lay = _inputs.layout(layout)
    opt = options(tol, threads, method)
    if not isinstance(sensitivities, bool):
        raise TypeError("sensitivities: expected True or False, got %s"
                        % type(sensitivities).__name__)
    if sensitivities and method != "refined":
        raise ValueError("sensitivities: need method='refined'")
    n = sets.n
    results, info = _buffers(n, 5, "d"), _buffers(n, 4, "i")
    sens = _buffers(n, 3 * len(PARAMETERS), "d") if sensitivities else None
    status = _lib.kzrv_solve(n, sets.pointer(), lay, ctypes.byref(opt),
                             _address(results, ctypes.c_double), _address(info, ctypes.c_int32),
                             None if sens is None else _address(sens, ctypes.c_double))
    if status == ERROR_ARGUMENT:
        if method == "refined":
            raise ValueError("method: %s has no refined method yet (libkzrv %s)"
                             % (_lib.path, _lib.kzrv_version_string().decode()))
        raise ValueError("kzrv_solve refused its arguments")
    return _result(sets, results, info, sens)


def _result(sets, results, info, sens):
    n = sets.n
    x, pr, pa, prior, res = _rows(results, 5, n)
    code, status, bracketed, nan0 = _rows(info, 4, n)
    fields = [x, pr, pa, prior, res, _names(status, STATUSES.__getitem__),
              code, _names(code, meaning), _flags(bracketed), _flags(nan0)]
    if sens is not None:
        q = len(PARAMETERS)
        fields += [_matrix(sens, i * q, q, n) for i in range(3)]
    if sets.index is not None:
        return _frame(sets.index, fields, sens is not None)
    if sets.single:
        fields = [_first(f) for f in fields]
    return (SolutionWithSensitivities if sens is not None else Solution)(*fields)


def _names(numbers, name_of):
    """The name of each number, each distinct number looked up once (codes
    and statuses span a few values: a table indexed by the number)."""
    if np is not None:
        if numbers.size == 0:
            return np.empty(numbers.shape, dtype=object)
        low, high = int(numbers.min()), int(numbers.max())
        table = np.array([name_of(v) for v in range(low, high + 1)], dtype=object)
        return table[numbers - low]
    names = {}
    return [names[v] if v in names else names.setdefault(v, name_of(v)) for v in numbers]


def _flags(numbers):
    if np is not None:
        return numbers != 0
    return [v != 0 for v in numbers]


def _matrix(buf, first, q, n):
    """Rows first..first + q of a column-ordered buffer, as (n, q)."""
    if np is not None:
        return buf[first:first + q].T
    rows = 3 * q
    return [list(buf[j * rows + first:j * rows + first + q]) for j in range(n)]


def _first(field):
    if np is not None:
        v = field[0]
        return v.item() if isinstance(v, np.generic) else v
    return field[0]


def _frame(index, fields, with_sensitivities):
    import pandas as pd
    columns = dict(zip(FIELDS, fields))
    if with_sensitivities:
        columns.update(("%s_d%s" % (d, p), fields[len(FIELDS) + i][:, k])
                       for i, d in enumerate(SENSITIVITY_FIELDS) for k, p in enumerate(PARAMETERS))
    return pd.DataFrame(columns, index=index)


def check(psets, *, layout=None, axis=None):
    """The validation code of each set (kzrv_validate_sets): an int for one
    set, an int32 array (a list without numpy) for a batch, a DataFrame
    with the columns code and meaning for a DataFrame.  Inputs as for
    solve(); meaning(code) says what a code means."""
    sets = _inputs.parameter_sets(psets, axis=axis, with_layout=layout is not None)
    codes = validate(sets, _inputs.layout(layout))
    if sets.index is not None:
        import pandas as pd
        return pd.DataFrame({"code": codes, "meaning": _names(codes, meaning)},
                            index=sets.index)
    if sets.single:
        return int(codes[0])
    return codes if np is not None else list(codes)


def validate(sets, lay):
    """The codes of checked Sets, by kzrv_validate_sets in counts of at
    most 2^31 - 1."""
    n = sets.n
    codes = np.empty(n, dtype=np.int32) if np is not None else array.array("i", bytes(4 * n))
    base = codes.ctypes.data if np is not None else codes.buffer_info()[0]
    pset_base = ctypes.cast(sets.pointer(), ctypes.c_void_p).value or 0
    size = ctypes.sizeof(ctypes.c_double) * len(PARAMETERS)
    first = 0
    while first < n:
        count = min(n - first, INT32[1])
        status = _lib.kzrv_validate_sets(
            ctypes.byref(ctypes.c_int32(count)),
            ctypes.cast(pset_base + size * first, ctypes.POINTER(ctypes.c_double)), lay,
            ctypes.cast(base + 4 * first, ctypes.POINTER(ctypes.c_int32)))
        if status != 0:
            raise ValueError("kzrv_validate_sets refused its arguments (%d)" % status)
        first += count
    return codes
