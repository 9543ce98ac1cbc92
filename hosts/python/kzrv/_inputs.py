"""Every argument check of the package, once.

Each function takes what a caller passed and either returns it in the one
form the libraries take, or raises TypeError (a value of the wrong kind)
or ValueError (the right kind, the wrong size or range) with a message
that names the argument and what was expected.  Nothing is padded,
truncated, rounded or wrapped.

numpy is used when it can be imported (and KZRV_NO_NUMPY is not set);
pandas objects are recognised when pandas has been imported by the
caller, never imported here.
"""
import array
import collections.abc
import ctypes
import numbers
import os
import sys
from typing import Any, List, Optional, Sequence

from ._names import PARAMETERS

np: Any = None
if not os.environ.get("KZRV_NO_NUMPY"):
    try:
        import numpy
        np = numpy
    except ImportError:
        np = None

INT32 = (-2 ** 31, 2 ** 31 - 1)
INT64 = (-2 ** 63, 2 ** 63 - 1)
NSET = len(PARAMETERS)


def what(value: Any) -> str:
    """How a message names a value it refuses."""
    if value is None:
        return "None"
    if isinstance(value, (str, bytes, bytearray)):
        return "%s %r" % (type(value).__name__, value if len(value) <= 20 else value[:20])
    return type(value).__name__


def is_real(value: Any) -> bool:
    """A real number that is not a bool (numpy scalars included)."""
    if isinstance(value, bool) or (np is not None and isinstance(value, np.bool_)):
        return False
    return isinstance(value, numbers.Real)


def _pandas() -> Any:
    return sys.modules.get("pandas")


def is_frame(value: Any) -> bool:
    pd = _pandas()
    return pd is not None and isinstance(value, pd.DataFrame)


def is_series(value: Any) -> bool:
    pd = _pandas()
    return pd is not None and isinstance(value, pd.Series)


# -- scalars -------------------------------------------------------------------

def _double(value: Any, name: str) -> float:
    """float(value) for a real number, ValueError beyond the doubles' range
    (an int such as 10**400) instead of an OverflowError."""
    try:
        return float(value)
    except OverflowError:
        raise ValueError("%s: %s is beyond the range of a double" % (name, value)) from None


def real(value: Any, name: str) -> float:
    """A real scalar as a float."""
    if not is_real(value):
        raise TypeError("%s: expected a real number, got %s" % (name, what(value)))
    return _double(value, name)


def integer(value: Any, name: str, low: int, high: int) -> int:
    """An integer in [low, high] (an int or a numpy integer, never a bool or
    a float)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        if not (np is not None and isinstance(value, np.integer)):
            raise TypeError("%s: expected an integer, got %s" % (name, what(value)))
    number = int(value)
    if not low <= number <= high:
        raise ValueError("%s: expected an integer from %d to %d, got %d"
                         % (name, low, high, number))
    return number


def _refuse_names(name: str, expected: str, unknown: Sequence[str], missing: Sequence[str],
                  after: str = "") -> None:
    """ValueError naming the unknown names, or else the missing ones, of an
    argument that should name each of the 14 quantities once."""
    if unknown or missing:
        raise ValueError("%s: expected %s %s%s; %s"
                         % (name, expected, ", ".join(PARAMETERS), after,
                            "unknown: " + ", ".join(unknown) if unknown
                            else "missing: " + ", ".join(missing)))


# -- layouts -------------------------------------------------------------------

def layout(value: Any, name: str = "layout") -> Any:
    """None (the standard layout), or 14 one-based positions in the order of
    PARAMETERS (a sequence, or a mapping from every name to its position),
    as a ctypes int32 array.  A position outside 1..14 is the library's to
    refuse (validation code -8); one beyond int32 is refused here."""
    if value is None:
        return None
    if isinstance(value, collections.abc.Mapping):
        _refuse_names(name, "a position for each of", sorted(set(map(str, value)) - set(PARAMETERS)),
                      [p for p in PARAMETERS if p not in value])
        value = [value[p] for p in PARAMETERS]
    elif isinstance(value, (str, bytes, bytearray)) or not _is_sequence(value):
        raise TypeError("%s: expected %d integer positions or a mapping by name, got %s"
                        % (name, NSET, what(value)))
    positions = list(value)
    if len(positions) != NSET:
        raise ValueError("%s: expected %d positions, got %d" % (name, NSET, len(positions)))
    checked = [integer(p, "%s[%d]" % (name, i), *INT32) for i, p in enumerate(positions)]
    return (ctypes.c_int32 * NSET)(*checked)


def _is_sequence(value: Any) -> bool:
    return isinstance(value, collections.abc.Sequence) or (
        np is not None and isinstance(value, np.ndarray)) or isinstance(value, array.array)


# -- parameter sets ------------------------------------------------------------

class Sets:
    """Parameter sets as the libraries take them: `n` sets of 14 doubles,
    set j at values[14 j:14 j + 14] (a numpy (14, n) Fortran-ordered array
    or an array.array).  `single` when one set was given; `index` the
    pandas index of a DataFrame input (else None) and `carried` its other
    columns (a DataFrame, empty when there are none)."""

    def __init__(self, values: Any, n: int, single: bool, index: Any = None,
                 named: bool = False, carried: Any = None) -> None:
        self.values, self.n, self.single, self.index, self.named = values, n, single, index, named
        self.carried = carried

    def address(self) -> int:
        if np is not None and isinstance(self.values, np.ndarray):
            return int(self.values.ctypes.data)
        return int(self.values.buffer_info()[0])

    def pointer(self, first: int = 0) -> Any:
        """The address of set `first` as a double *."""
        return ctypes.cast(self.address() + 8 * NSET * first, ctypes.POINTER(ctypes.c_double))


_SETS_EXPECTED = ("a parameter set (%d numbers or a mapping by name), a list of them, an "
                  "(n, %d) array or a DataFrame" % (NSET, NSET))


def parameter_sets(value: Any, name: str = "psets", axis: Optional[int] = None,
                   with_layout: bool = False) -> Sets:
    """Sets from one set (14 numbers or a mapping by name), a list of sets,
    an (n, 14) array (one set a row; axis=0 for one set a column, needed
    for a (14, 14) array), a pandas DataFrame (columns by name, one set a
    row; its other columns are carried) or a Series (one set, by name).  A
    missing value (None, pd.NA) in any of these is NaN, and so is a masked
    value of a numpy masked array; a set itself is never missing.
    Non-finite values are passed on: the library gives them code -9."""
    if axis is not None and axis not in (0, 1):
        raise ValueError("axis: expected 0 (one set a column) or 1 (one set a row), got %r"
                         % (axis,))
    if is_frame(value):
        _no_axis(axis, "a DataFrame")
        return _named(value, name, with_layout, frame=True)
    if is_series(value) or isinstance(value, collections.abc.Mapping):
        _no_axis(axis, "a set by name")
        return _named(value, name, with_layout, frame=False)
    if np is not None and isinstance(value, np.ndarray):
        return _array(value, name, axis)
    if isinstance(value, (str, bytes, bytearray)) or not _is_sequence(value):
        raise TypeError("%s: expected %s, got %s" % (name, _SETS_EXPECTED, what(value)))
    items = list(value)
    if any(is_real(v) or _is_missing(v) for v in items) and not any(
            _is_set_like(v) for v in items):
        _no_axis(axis, "one set")
        return _pack([_one_set(items, name)], single=True)
    if axis is not None:
        raise ValueError("axis: given only for a two-dimensional array")
    sets = []
    for j, item in enumerate(items):
        where = "%s[%d]" % (name, j)
        if is_frame(item) or isinstance(item, (str, bytes, bytearray)) or is_real(item) or not (
                _is_sequence(item) or isinstance(item, collections.abc.Mapping)
                or is_series(item)):
            raise TypeError("%s: expected a parameter set (%d numbers or a mapping by name), "
                            "got %s" % (where, NSET, what(item)))
        if with_layout and (isinstance(item, collections.abc.Mapping) or is_series(item)):
            raise ValueError("layout: sets given by name are in the standard order; "
                             "give no layout")
        if isinstance(item, collections.abc.Mapping) or is_series(item):
            sets.append(_by_name(item, where))
        else:
            sets.append(_one_set(list(item), where))
    return _pack(sets, single=False)


def _is_set_like(value: Any) -> bool:
    return not isinstance(value, (str, bytes, bytearray)) and (
        _is_sequence(value) or isinstance(value, collections.abc.Mapping) or is_series(value)
        or is_frame(value))


def _no_axis(axis: Optional[int], kind: str) -> None:
    if axis is not None:
        raise ValueError("axis: given only for a two-dimensional array, not for %s" % kind)


def _one_set(items: List[Any], name: str) -> List[float]:
    if len(items) != NSET:
        raise ValueError("%s: a parameter set has %d values, got %d" % (name, NSET, len(items)))
    return [_value(v, "%s[%d]" % (name, i), " (%s)" % PARAMETERS[i])
            for i, v in enumerate(items)]


def _value(value: Any, name: str, what_for: str = "") -> float:
    """A real number as a float, a missing value as NaN."""
    if _is_missing(value):
        return float("nan")
    if not is_real(value):
        raise TypeError("%s: expected a real number%s, got %s"
                        % (name, what_for, what(value)))
    return _double(value, name)


def _by_name(mapping: Any, name: str) -> List[float]:
    keys = list(mapping.keys())
    _refuse_names(name, "the quantities", [str(k) for k in keys if k not in PARAMETERS],
                  [p for p in PARAMETERS if p not in keys], " by name")
    return [_value(mapping[p], "%s[%r]" % (name, p)) for p in PARAMETERS]


def _pack(sets: List[List[float]], single: bool) -> Sets:
    flat = [v for s in sets for v in s]
    if np is not None:
        values = np.array(flat, dtype=np.float64).reshape(len(sets), NSET).T
    else:
        values = array.array("d", flat)
    return Sets(values, len(sets), single)


def _named(value: Any, name: str, with_layout: bool, frame: bool) -> Sets:
    if with_layout:
        raise ValueError("layout: sets given by name are in the standard order; give no layout")
    if not frame:
        return _pack([_by_name(value, name)], single=True)
    columns = list(value.columns)
    missing = [p for p in PARAMETERS if p not in columns]
    repeated = [p for p in PARAMETERS if columns.count(p) > 1]
    if missing or repeated:
        raise ValueError("%s: expected a DataFrame with the columns %s; %s"
                         % (name, ", ".join(PARAMETERS),
                            "missing: " + ", ".join(missing) if missing
                            else "repeated: " + ", ".join(repeated)))
    if np is None:
        raise TypeError("%s: a DataFrame needs numpy" % name)
    n = len(value.index)
    values = np.empty((NSET, n), dtype=np.float64, order="F")
    for i, p in enumerate(PARAMETERS):
        values[i] = _column(value[p], "%s[%r]" % (name, p))
    carried = value[[c for c in columns if c not in PARAMETERS]]
    return Sets(values, n, single=False, index=value.index, named=True, carried=carried)


def _is_missing(value: Any) -> bool:
    """None or pandas' NA: a missing value."""
    pd = _pandas()
    return value is None or (pd is not None and value is pd.NA)


def _column(column: Any, name: str) -> Any:
    """A DataFrame column as float64, missing values (None, NaN, pd.NA) as
    NaN; TypeError for anything that is not a real number (complex
    numbers included: numpy would keep their real parts)."""
    pd = _pandas()
    dtype = column.dtype
    if pd.api.types.is_bool_dtype(dtype) or pd.api.types.is_complex_dtype(dtype) or not (
            pd.api.types.is_numeric_dtype(dtype) or dtype == object):
        raise TypeError("%s: expected a column of real numbers, got dtype %s" % (name, dtype))
    if dtype == object:
        for v in column:
            if not (is_real(v) or _is_missing(v)):
                raise TypeError("%s: expected real numbers or missing values, got %s"
                                % (name, what(v)))
        return np.array([np.nan if _is_missing(v) else _double(v, name) for v in column],
                        dtype=np.float64)
    return column.to_numpy(dtype=np.float64, na_value=np.nan)


def _array(value: Any, name: str, axis: Optional[int]) -> Sets:
    a = _real_array(value, name)
    if a.ndim == 1:
        _no_axis(axis, "a one-dimensional array")
        if a.shape[0] != NSET:
            raise ValueError("%s: a parameter set has %d values, got %d"
                             % (name, NSET, a.shape[0]))
        return Sets(np.asfortranarray(a.reshape(NSET, 1)), 1, single=True)
    if a.ndim != 2:
        raise ValueError("%s: expected an array of shape (n, %d) or (%d,), got shape %s"
                         % (name, NSET, NSET, a.shape))
    if axis is None:
        if a.shape == (NSET, NSET):
            raise ValueError("%s: a (%d, %d) array holds its sets as rows or as columns: "
                             "say which with axis=1 (one set a row) or axis=0 (a column)"
                             % (name, NSET, NSET))
        if a.shape[1] != NSET:
            raise ValueError("%s: expected an array of shape (n, %d), one set a row, got shape "
                             "%s (axis=0 reads one set a column)" % (name, NSET, a.shape))
        axis = 1
    if a.shape[axis] != NSET:
        raise ValueError("%s: axis %d holds the %d values of a set, got shape %s"
                         % (name, axis, NSET, a.shape))
    columns = a.T if axis == 1 else a
    return Sets(np.asfortranarray(columns), columns.shape[1], single=False)


def _real_array(value: Any, name: str) -> Any:
    """A numpy array of real numbers as float64; TypeError for booleans,
    strings, objects that are not numbers, complex values.  Missing values
    are NaN: the masked values of a masked array, and None and pd.NA in an
    object array, as in a DataFrame's object column."""
    if isinstance(value, np.ma.MaskedArray):
        mask = np.ma.getmaskarray(value)
        plain = _real_array(np.ma.getdata(value), name)
        if mask.any():
            plain = plain.copy()
            plain[mask] = np.nan
        return plain
    kind = value.dtype.kind
    if kind == "O":
        flat = value.ravel()
        for v in flat:
            if not (is_real(v) or _is_missing(v)):
                raise TypeError("%s: expected real numbers or missing values, got %s"
                                % (name, what(v)))
        return np.array([np.nan if _is_missing(v) else _double(v, name)
                         for v in flat], dtype=np.float64).reshape(value.shape)
    if kind not in "iuf":
        raise TypeError("%s: expected real numbers, got an array of dtype %s"
                        % (name, value.dtype))
    return value.astype(np.float64, copy=False)


# -- legacy batches --------------------------------------------------------------

def legacy_batch(value: Any, name: str = "psets", with_layout: bool = False) -> Sets:
    """The batch forms of the legacy surface: one set, a list of sets, a
    (14, n) numpy array (its columns the sets, read in place when float64
    and Fortran-ordered) or a flat array.array('d') of 14 n values, set by
    set (read in place)."""
    if np is not None and isinstance(value, np.ndarray):
        plain = value.dtype == np.float64 and not isinstance(value, np.ma.MaskedArray)
        a = value if plain else _real_array(value, name)
        if a.ndim == 1:
            if a.shape[0] != NSET:
                raise ValueError("%s: a parameter set has %d values, got %d"
                                 % (name, NSET, a.shape[0]))
            return Sets(np.asfortranarray(a.reshape(NSET, 1)), 1, single=True)
        if a.ndim != 2 or a.shape[0] != NSET:
            raise ValueError("%s: expected a (%d, n) array, its columns the sets, got shape %s"
                             % (name, NSET, a.shape))
        return Sets(np.asfortranarray(a), a.shape[1], single=False)
    if isinstance(value, array.array):
        if value.typecode != "d" or len(value) % NSET:
            raise ValueError("%s: a flat batch is an array('d') of %d n values" % (name, NSET))
        return Sets(value, len(value) // NSET, single=False)
    return parameter_sets(value, name, with_layout=with_layout)


def one_set(value: Any, name: str = "pset", with_layout: bool = False) -> Sets:
    """Exactly one parameter set."""
    sets = parameter_sets(value, name, with_layout=with_layout)
    if not sets.single:
        raise ValueError("%s: expected one parameter set, got a batch" % name)
    return sets


# -- real arrays for the kernels -------------------------------------------------

def reals(value: Any, name: str) -> Any:
    """A kernel argument: a float for a real scalar; with numpy a float64
    array of any shape, without numpy a list of floats.  A missing value
    (None, pd.NA) among the values is NaN; as the whole argument it is
    refused."""
    if is_real(value):
        return _double(value, name)
    if np is not None:
        if isinstance(value, (str, bytes, bytearray, bool, np.bool_)) or value is None:
            raise TypeError("%s: expected a real number or an array of them, got %s"
                            % (name, what(value)))
        if not isinstance(value, np.ndarray):
            try:
                value = np.asarray(value)
            except ValueError as exc:
                raise ValueError("%s: expected a rectangular array of real numbers (%s)"
                                 % (name, exc)) from None
        if value.ndim == 0 and value.dtype.kind == "O":
            raise TypeError("%s: expected a real number or an array of them, got %s"
                            % (name, what(value.item())))
        return _real_array(value, name)
    if isinstance(value, (str, bytes, bytearray)) or not _is_sequence(value):
        raise TypeError("%s: expected a real number or a sequence of them, got %s"
                        % (name, what(value)))
    return [_value(v, "%s[%d]" % (name, i)) for i, v in enumerate(value)]


def triples(value: Any, name: str, values: str) -> Any:
    """A trivariate argument: 3 values, or with numpy an array whose last
    axis has length 3."""
    got = reals(value, name)
    shape = (len(got),) if isinstance(got, list) else (() if isinstance(got, float)
                                                        else got.shape)
    if len(shape) == 0 or shape[-1] != 3:
        raise ValueError("%s: expected the 3 values %s%s, got %s"
                         % (name, values, " along the last axis" if np is not None else "",
                            "a number" if not shape else "shape %s" % (shape,)))
    return got
