"""Results as records: fields in the order of a libkzrv table, read by
name (res.x), by position or slice (res[:5]) and as a whole (to_frame(),
summary(), an HTML table in notebooks)."""
import html
import sys
from typing import Any, Dict, Iterator, List, Sequence, Tuple, Union

from ._inputs import np


def _pandas() -> Any:
    import pandas
    return pandas


class Record:
    """Named fields in the library's order, tuple-like: iterating gives the
    values, `_fields` the names, `_asdict()` both."""

    __slots__ = ("_fields", "_values")
    _fields: Tuple[str, ...]
    _values: Tuple[Any, ...]

    def __init__(self, fields: Sequence[str], values: Sequence[Any]) -> None:
        if len(fields) != len(values):
            raise ValueError("%s: %d fields, %d values"
                             % (type(self).__name__, len(fields), len(values)))
        object.__setattr__(self, "_fields", tuple(fields))
        object.__setattr__(self, "_values", tuple(values))

    def __getattr__(self, name: str) -> Any:
        try:
            return self._values[self._fields.index(name)]
        except ValueError:
            raise AttributeError("%s has no field %r" % (type(self).__name__, name)) from None

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError("%s is read-only" % type(self).__name__)

    def __getitem__(self, key: Union[int, slice, str]) -> Any:
        if isinstance(key, str):
            return self.__getattr__(key)
        return self._values[key]

    def __iter__(self) -> Iterator[Any]:
        return iter(self._values)

    def __len__(self) -> int:
        return len(self._values)

    def __dir__(self) -> List[str]:
        return sorted(set(super().__dir__()) | set(self._fields))

    def __reduce__(self) -> Any:
        return (type(self), (self._fields, self._values))

    def _asdict(self) -> Dict[str, Any]:
        return dict(zip(self._fields, self._values))

    def __repr__(self) -> str:
        return "%s(%s)" % (type(self).__name__,
                           ", ".join("%s=%r" % kv for kv in zip(self._fields, self._values)))


def _is_scalar(value: Any) -> bool:
    # A column is a list, a tuple, a numpy array or a pandas array (a
    # DataFrame's carried column); a field of one row is anything else.
    return not (isinstance(value, (list, tuple)) or
                (np is not None and isinstance(value, np.ndarray)) or
                type(value).__module__.startswith("pandas."))


class Table(Record):
    """A record of columns, one element per row (scalars for one row); the
    rows of a DataFrame's sets keep its index for to_frame()."""

    __slots__ = ("_index",)

    def __getattr__(self, name: str) -> Any:
        if name == "_index":        # not set: no DataFrame went in
            return None
        return super().__getattr__(name)

    def __reduce__(self) -> Any:
        if self._index is None:
            return super().__reduce__()
        return (_with_index, (type(self), self._fields, self._values, self._index))

    @property
    def size(self) -> int:
        """The number of rows."""
        first = self._values[0] if self._values else []
        return 1 if _is_scalar(first) else len(first)

    def to_frame(self) -> Any:
        """The record as a pandas DataFrame, a column per field."""
        pd = _pandas()
        if self._values and _is_scalar(self._values[0]):
            return pd.DataFrame({k: [v] for k, v in zip(self._fields, self._values)})
        frame = pd.DataFrame(index=self._index)
        for i, (name, values) in enumerate(zip(self._fields, self._values)):
            frame.insert(i, name, values, allow_duplicates=True)
        return frame

    def _rows(self, limit: int) -> List[List[Any]]:
        if self._values and _is_scalar(self._values[0]):
            return [list(self._values)]
        return [[f[j] for f in self._values] for j in range(min(self.size, limit))]

    def _counts(self, name: str) -> Dict[Any, int]:
        if name not in self._fields:
            return {}
        column = self[name]
        found: Dict[Any, int] = {}
        for v in ([column] if _is_scalar(column) else column):
            found[v] = found.get(v, 0) + 1
        return found

    def summary(self) -> str:
        """A few lines: the rows, their statuses and codes, the range of x."""
        lines = ["%s: %d row%s" % (type(self).__name__, self.size, "" if self.size == 1 else "s")]
        for name in ("status", "kind", "meaning"):
            counts = self._counts(name)
            if counts:
                lines.append("  %s: %s" % (name, ", ".join(
                    "%s %d" % (k, c) for k, c in sorted(counts.items(), key=lambda kc: -kc[1]))))
        if "x" in self._fields:
            xs = [v for v in ([self.x] if _is_scalar(self.x) else self.x) if v == v]
            if xs:
                lines.append("  x from %.6g to %.6g" % (min(xs), max(xs)))
        return "\n".join(lines)

    def _repr_html_(self) -> str:
        """An HTML table of the first 20 rows, for notebooks."""
        if "pandas" in sys.modules:
            frame = self.to_frame()
            return "<p>%s</p>%s" % (html.escape(self.summary().splitlines()[0]),
                                    frame.head(20).to_html())
        head = "".join("<th>%s</th>" % html.escape(str(f)) for f in self._fields)
        body = "".join("<tr>%s</tr>" % "".join("<td>%s</td>" % html.escape(str(v)) for v in row)
                       for row in self._rows(20))
        return "<p>%s</p><table><tr>%s</tr>%s</table>" % (
            html.escape(self.summary().splitlines()[0]), head, body)


def _with_index(kind: Any, fields: Any, values: Any, index: Any) -> Any:
    table = kind(fields, values)
    object.__setattr__(table, "_index", index)
    return table


class Checks(Table):
    """The validation of each set of a batch, in the fields of libkzrv's
    check table (after a DataFrame's carried columns): row, code, meaning."""

    __slots__ = ()


class Solution(Table):
    """The solve of each set, in the fields of libkzrv's solve table: row
    (the set's number from 1), x (the belief x*), pr, pa (at x*), prior,
    residual (r at x*), status ("root"; "end": no sign change, x* the end
    with the smaller |r|; "jump": the bracket closed on a discontinuity of
    r; "flat": a refined root where dr/dx is 0 or NaN; "undefined": r is
    NaN on the whole interval; "invalid"), code and meaning (the
    validation), sign_change (r at the ends searched has strictly
    opposite signs) and nan_at_0 (r(0) is NaN: the search ran from
    2^-1022 or the first belief where r is a number); with sensitivities,
    dx_d<q>, dpr_d<q>, dpa_d<q> for the 14 quantities q of PARAMETERS."""

    # The arrays the solve wrote (for kzrv.solve_vjp), when kept.
    __slots__ = ("_outputs",)

    def jacobian(self, output: str) -> Any:
        """The derivatives of output "x", "pr" or "pa" in the 14
        quantities, an (n, 14) array (a list of rows without numpy) whose
        columns are those of PARAMETERS; the solve must have asked for
        sensitivities."""
        from ._gradients import jacobian
        return jacobian(self, output)


class Equilibria(Table):
    """Every equilibrium of each set, one row a root, in the fields of
    libkzrv's equilibria table: row (the set's number from 1), roots (its
    number of roots), root (the root's number from 1; 0 for the one row of
    a set without roots), x, pr, pa, prior, residual, status, code,
    meaning, nan_at_0, roots_missed (the ends have strict signs but the
    crossings between them are even); with sensitivities dx_d<q>, dpr_d<q>,
    dpa_d<q>."""

    __slots__ = ()


class CertifiedItems(Table):
    """The items of the certified scan of each set, one row an item, in the
    fields of libkzrv's certified table: row (the set's number from 1),
    items (its number of items), item (the item's number from 1; 0 for the
    one row of a set without items or an invalid set), x_lower, x_upper
    (the item's interval; NaN without an item), kind ("simple": exactly
    one root inside, r' != 0 there; "at_zero": r(0) = 0 by the rule at
    belief 0; "jump": a discontinuity of r and no root; "unresolved": not
    decided within the budget, may hold roots; None without an item),
    sign_lower, sign_upper (the sign of r at each end: -1, 0, 1, or 2 not
    known), code and meaning (the validation).  Every root of the residual
    of the exact model lies in an item."""

    __slots__ = ()


class Root(Record):
    """One equilibrium of one set: the fields of a row of Equilibria, as
    numbers (equal when every field is)."""

    __slots__ = ()

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Root) and (self._fields, self._values) == (other._fields,
                                                                             other._values)

    def __hash__(self) -> int:
        return hash((self._fields, self._values))


class RootResult(Record):
    """What the root finder found (kzrv_find_root): x, f(x) as evaluated
    (fx), the evaluations of f, whether f(a) and f(b) have a sign change
    (or a zero), and whether it converged (a sign change and a number
    f(x)).  float(result) is x."""

    __slots__ = ()

    def __float__(self) -> float:
        return float(self.x)


class BranchPoints(Table):
    """The points of the branches of equilibria, in the order of travel and
    each branch's points consecutive: the moving quantity (a column under
    its name), x (the equilibrium belief x*), pr, pa (at x*), dr_dx (the
    slope of the residual there), branch (its number, from 0) and stable
    (|1 - dr/dx| < 1: the belief iteration x <- posterior(x) converges
    near x*).  A fold is the last point of one branch and the first of the
    next."""

    __slots__ = ()


class Folds(Table):
    """The folds, where two equilibria merge (r = dr/dx = 0): the moving
    quantity (under its name), x, branch (the branch that ends there) and
    next_branch (the one that goes on)."""

    __slots__ = ()


class BranchTable(Table):
    """One row a branch: branch (its number, from 0), status (how it ends:
    complete, reached_start, fold, closed, left_valid_region,
    left_unit_interval, budget, fold_unresolved, stalled), found (the scan
    that found its curve: start_scan, interior_scan, end_scan), <q>_first
    (the quantity at its first point), <q>_end (where it ended: its last
    point, the last valid value, or where x* left [0, 1]), first_point
    (the position of its first point in the points), points (their
    number) and previous (the branch it continues through a fold, -1 for
    none)."""

    __slots__ = ()
