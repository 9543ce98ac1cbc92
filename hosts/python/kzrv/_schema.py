"""The result tables of libkzrv (kzrv_table_size, kzrv_table_field): the
names, order and kinds of the fields of a solve, a scan, a check and a
certified scan, and their values read from the outputs of the call that
made them.  Every
result of the package is built here, so that its fields are the library's."""
import ctypes
from typing import Any, Callable, Dict, NamedTuple, Tuple

from ._inputs import np
from ._loading import reentrant
from ._names import STATUSES, meaning
from ._signatures import (Field, KIND_BOOLEAN, SOURCE_BRANCH_ORIGIN, SOURCE_BRANCH_STATUS,
                          SOURCE_COUNT, SOURCE_CURVE_END, SOURCE_CURVE_ORIGIN, SOURCE_INFO,
                          SOURCE_KIND, SOURCE_MEANING, SOURCE_POSITION, SOURCE_ROOT, SOURCE_ROW,
                          SOURCE_SENSITIVITY, SOURCE_STATUS, SOURCE_VALUES, TABLE_BRANCH_FOLDS,
                          TABLE_BRANCH_POINTS, TABLE_BRANCHES, TABLE_CERTIFIED, TABLE_CHECK,
                          TABLE_EQUILIBRIA, TABLE_FOLLOW, TABLE_MAP_CURVES, TABLE_MAP_CUSPS,
                          TABLE_MAP_POINTS, TABLE_MAP_REGIONS, TABLE_SOLVE)

_lib = reentrant()


class Column(NamedTuple):
    """One field of a table: its name, kind, source and position."""
    name: str
    kind: int
    source: int
    position: int


def _read(table: int, sensitivities: bool) -> Tuple[Column, ...]:
    size = _lib.kzrv_table_size(table, int(sensitivities))
    found = []
    for i in range(size):
        f = Field()
        if _lib.kzrv_table_field(table, i, ctypes.byref(f)) != 0:
            raise RuntimeError("libkzrv: no field %d of table %d" % (i, table))
        found.append(Column(f.name.decode(), f.kind, f.source, f.index))
    return tuple(found)


TABLES: Dict[Tuple[int, bool], Tuple[Column, ...]] = {
    (t, s): _read(t, s)
    for t in (TABLE_SOLVE, TABLE_EQUILIBRIA, TABLE_CHECK, TABLE_CERTIFIED, TABLE_FOLLOW)
    for s in (False, True)}

# The tables of a map (kzrv_map), which have no sensitivities.
MAP_POINTS, MAP_CUSPS, MAP_CURVES, MAP_REGIONS = (
    TABLE_MAP_POINTS, TABLE_MAP_CUSPS, TABLE_MAP_CURVES, TABLE_MAP_REGIONS)
# The tables of the branches (kzrv_branches), which have none either.
BRANCH_POINTS, BRANCH_FOLDS, BRANCHES = TABLE_BRANCH_POINTS, TABLE_BRANCH_FOLDS, TABLE_BRANCHES
TABLES.update({(t, False): _read(t, False)
               for t in (MAP_POINTS, MAP_CUSPS, MAP_CURVES, MAP_REGIONS, BRANCH_POINTS,
                         BRANCH_FOLDS, BRANCHES)})


def names(table: int, sensitivities: bool = False) -> Tuple[str, ...]:
    """The field names of a table, in order."""
    return tuple(s.name for s in TABLES[table, sensitivities])


SOLVE, EQUILIBRIA, CHECK, CERTIFIED = TABLE_SOLVE, TABLE_EQUILIBRIA, TABLE_CHECK, TABLE_CERTIFIED
FOLLOW = TABLE_FOLLOW


def _width(table: int, sources: Tuple[int, ...]) -> int:
    """The width of the row the fields of these sources read from."""
    return 1 + max(c.position for c in TABLES[table, False] if c.source in sources)


# The widths of the rows of the calls' outputs, as the tables read them:
# values (a solve's or a scan's), info, sensitivities, a certified item's bounds.
VALUES = _width(SOLVE, (SOURCE_VALUES,))
INFO = _width(SOLVE, (SOURCE_INFO, SOURCE_STATUS, SOURCE_MEANING, SOURCE_KIND))
SENSITIVITIES = len(TABLES[SOLVE, True]) - len(TABLES[SOLVE, False])
BOUNDS = _width(CERTIFIED, (SOURCE_VALUES,))
FOLLOW_VALUES = _width(FOLLOW, (SOURCE_VALUES,))
# The doubles and int32s of an item of kzrv_branches' columns, by table.
ITEM_INFO = (SOURCE_INFO, SOURCE_BRANCH_STATUS, SOURCE_BRANCH_ORIGIN)
BRANCH_WIDTHS = {t: (_width(t, (SOURCE_VALUES,)), _width(t, ITEM_INFO))
                 for t in (BRANCH_POINTS, BRANCH_FOLDS, BRANCHES)}
# The same of kzrv_map's tables, whose int32s are read by their own sources
# (a curve's number, its ends' and origin's words, counts).
MAP_WIDTHS = {t: (_width(t, (SOURCE_VALUES,)),
                  1 + max(c.position for c in TABLES[t, False] if c.source != SOURCE_VALUES))
              for t in (MAP_POINTS, MAP_CUSPS, MAP_CURVES, MAP_REGIONS)}


class Outputs:
    """The outputs behind m table rows, column r of each for row r: values
    (`value_rows` x m), info (INFO x m), sensitivities (SENSITIVITIES x m) or None, and
    per row the set's number from 1, the set's root (item) count and the
    root's number (0 for a set without roots)."""

    def __init__(self, values: Any, info: Any, sensitivities: Any, row: Any,
                 count: Any = None, root: Any = None, value_rows: int = VALUES) -> None:
        self.values, self.info, self.sensitivities = values, info, sensitivities
        self.row, self.count, self.root = row, count, root
        self.value_rows = value_rows


def _by_number(numbers: Any, name_of: Callable[[int], str]) -> Any:
    """The name of each number, each distinct number looked up once (codes
    and statuses span a few values: a table indexed by the number)."""
    if np is not None:
        if numbers.size == 0:
            return np.empty(numbers.shape, dtype=object)
        low, high = int(numbers.min()), int(numbers.max())
        table = np.array([name_of(v) for v in range(low, high + 1)], dtype=object)
        return table[numbers - low]
    found: Dict[int, str] = {}
    return [found[v] if v in found else found.setdefault(v, name_of(v)) for v in numbers]


def _without_kind(kinds: Any, root: Any) -> Any:
    """The kinds with None on the row of a set without items (item 0)."""
    if np is not None:
        kinds[root == 0] = None
        return kinds
    return [None if r == 0 else k for k, r in zip(kinds, root)]


def status_name(status: int) -> str:
    return STATUSES[status] if 0 <= status < len(STATUSES) else "unknown"


def kind_name(kind: int) -> str:
    return (_lib.kzrv_item_kind_name(kind) or b"").decode()


def _line(buf: Any, rows: int, i: int) -> Any:
    """Row i of a (rows, m) buffer stored by columns: a numpy view, or a list."""
    if np is not None:
        return buf[i]
    return list(buf[i::rows])


def columns(table: int, out: Outputs) -> Dict[str, Any]:
    """The fields of `table` for the rows of `out`: name -> numpy array
    (a list without numpy), in the table's order."""
    sens = out.sensitivities is not None
    got: Dict[str, Any] = {}
    for column in TABLES[table, sens]:
        if column.source == SOURCE_ROW:
            v = out.row
        elif column.source == SOURCE_COUNT:
            v = out.count
        elif column.source == SOURCE_ROOT:
            v = out.root
        elif column.source == SOURCE_VALUES:
            v = _line(out.values, out.value_rows, column.position)
        elif column.source == SOURCE_SENSITIVITY:
            v = _line(out.sensitivities, SENSITIVITIES, column.position)
        else:
            info = _line(out.info, INFO, column.position) if table != CHECK else out.info
            if column.source == SOURCE_STATUS:
                v = _by_number(info, status_name)
            elif column.source == SOURCE_KIND:
                v = _without_kind(_by_number(info, kind_name), out.root)
            elif column.source == SOURCE_MEANING:
                v = _by_number(info, meaning)
            elif column.kind == KIND_BOOLEAN:
                v = info != 0 if np is not None else [c != 0 for c in info]
            else:
                v = info
        got[column.name] = v
    return got


def _name_of(lookup: Callable[[int], Any]) -> Callable[[int], str]:
    return lambda number: (lookup(number) or b"").decode()


def item_columns(table: int, values: Any, value_rows: int, info: Any, info_rows: int,
                 n: int) -> Dict[str, Any]:
    """The fields of a map's or the branches' table for its first n items,
    read from the call's columns (values: value_rows x room doubles, info:
    info_rows x room int32s): name -> a numpy array of its own (a list
    without numpy)."""
    def line(buf: Any, rows: int, i: int) -> Any:
        if np is not None:
            return buf[i, :n].copy()
        return list(buf[i:rows * n:rows])
    names = {SOURCE_CURVE_END: _lib.kzrv_curve_end_name,
             SOURCE_CURVE_ORIGIN: _lib.kzrv_curve_origin_name,
             SOURCE_BRANCH_STATUS: _lib.kzrv_branch_status_name,
             SOURCE_BRANCH_ORIGIN: _lib.kzrv_branch_origin_name}
    got: Dict[str, Any] = {}
    for column in TABLES[table, False]:
        if column.source == SOURCE_VALUES:
            v = line(values, value_rows, column.position)
        elif column.source == SOURCE_POSITION:
            v = np.arange(n, dtype=np.int64) if np is not None else list(range(n))
        elif column.source in names:
            v = _by_number(line(info, info_rows, column.position), _name_of(names[column.source]))
        elif column.source == SOURCE_INFO:
            v = line(info, info_rows, column.position)
            if column.kind == KIND_BOOLEAN:
                v = v != 0 if np is not None else [c != 0 for c in v]
        else:
            raise RuntimeError("libkzrv: field %s of table %d has an unknown source"
                               % (column.name, table))
        got[column.name] = v
    return got
