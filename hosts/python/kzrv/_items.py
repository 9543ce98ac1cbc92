"""The rows of a table that varies per set (the roots of
kzrv_equilibria_rows, the items of kzrv_certified_rows): the library
writes whole sets' rows into buffers allocated here, and is called again
from the next set until every set is written.  An interrupt is seen
between calls.

A call is a function (first, rows) -> code: the library's rows call on
the sets from `first` into the kzrv_rows `rows`."""
import ctypes
from typing import Any, Callable, List, Optional, Tuple

from ._inputs import np
from ._signatures import NEED_ROOM, Rows
from ._solve import address, buffer

Call = Callable[[int, Any], int]

# The buffers of a call: (typecode, ctype) of the sets, counts, items,
# values, info and sensitivities.
_KINDS = (("q", ctypes.c_int64),) * 3 + (("d", ctypes.c_double), ("i", ctypes.c_int32),
                                         ("d", ctypes.c_double))


def _first(buf: Any, width: int, m: int) -> Any:
    """The first m rows of a buffer (width x capacity, by columns); one
    dimension for a width of 1."""
    if np is not None:
        return buf[0, :m] if width == 1 else buf[:, :m]
    return buf[:width * m]


def _join(parts: List[Any]) -> Any:
    if np is not None:
        return np.concatenate(parts, axis=-1)
    out = parts[0][:0]
    for p in parts:
        out.extend(p)
    return out


def scan_rows(n: int, call: Call, values: int, sensitivities: Optional[int], capacity: int,
              name: str) -> Tuple[List[Any], Any, Any, Any, Any]:
    """Every row of the n sets: [values (values x m), info (4 x m),
    sensitivities or None], then each row's set (0-based), the set's
    number from 1, its item count and the item's number (0 on the row of
    a set without items)."""
    widths = (1, 1, 1, values, 4, sensitivities or 0)
    pieces = [[buffer(0, w, k) if w else None for w, (k, _) in zip(widths, _KINDS)]]
    first = 0
    while first < n:
        bufs = [buffer(capacity, w, k) if w else None for w, (k, _) in zip(widths, _KINDS)]
        r = Rows(capacity, *[None if b is None else address(b, c) for b, (_, c) in
                             zip(bufs, _KINDS)], 0, 0, 0)
        code = call(first, ctypes.byref(r))
        if code == NEED_ROOM:
            capacity = max(2 * capacity, r.needs)
            continue
        if code != 0:
            raise ValueError("%s refused its arguments (%d)" % (name, code))
        pieces.append([None if b is None else _first(b, w, r.rows) for b, w in zip(bufs, widths)])
        first += r.done
    if np is not None:
        pieces[0][:3] = [p[0] for p in pieces[0][:3]]
    joined: List[Any] = [None if widths[i] == 0 else _join([p[i] for p in pieces]) for i in range(6)]
    owner, count, item = joined[0], joined[1], joined[2]
    row = owner + 1 if np is not None else [j + 1 for j in owner]
    return [joined[3], joined[4], joined[5]], owner, row, count, item
