"""The rows of a scan that finds a varying number of items in each set (the
roots of kzrv_equilibria_sets, the items of kzrv_equilibria_certified),
in blocks of sets (an interrupt is seen between them): one scan per set
with `per_set` slots, and a second, with room for all, only for a set
whose items overflow its slots.  One row an item; a set without items
(a count <= 0: an invalid set of the certified scan gives its negative
code) has one row, the set's slot 0.

A scan is a function (n, psets, per_set) -> (counts (n), [arrays]): each
array (rows x per_set n, stored by columns) or None, as `shape` says,
a tuple of (typecode, rows) or None."""
import array
from typing import Any, Callable, List, Optional, Sequence, Tuple

from ._inputs import Sets, np
from ._solve import buffer

Scan = Callable[[int, Any, int], Tuple[Any, List[Any]]]
Shape = Sequence[Optional[Tuple[str, int]]]


def _block_numpy(sets: Sets, first: int, count: int, scan: Scan,
                 per_set: int) -> Tuple[Any, ...]:
    counts, arrays = scan(count, sets.pointer(first), per_set)
    counts = counts.reshape(count)
    found = np.maximum(counts, 0)
    rows = np.maximum(found, 1)
    owner = np.repeat(np.arange(count), rows)
    k = np.arange(owner.size) - np.repeat(np.cumsum(rows) - rows, rows)
    take = owner * per_set + k
    parts = [arrays]
    extra = count * per_set
    for j in np.flatnonzero(counts > per_set):
        c = int(counts[j])
        parts.append(scan(1, sets.pointer(first + int(j)), c)[1])
        take[owner == j] = extra + np.arange(c)
        extra += c
    if len(parts) > 1:
        arrays = [None if a is None else np.concatenate([p[i] for p in parts], axis=1)
                  for i, a in enumerate(arrays)]
    item = np.where(found[owner] == 0, 0, k + 1).astype(np.int64)
    return tuple(None if a is None else a[:, take] for a in arrays) + (
        owner + first, found[owner].astype(np.int64), item)


def _block_lists(sets: Sets, first: int, count: int, scan: Scan, per_set: int,
                 shape: Shape) -> Tuple[Any, ...]:
    counts, arrays = scan(count, sets.pointer(first), per_set)
    out = [None if s is None else array.array(s[0]) for s in shape]
    owner, number, item = [], [], []
    for j in range(count):
        c = max(counts[j], 0)
        bufs, base = arrays, j * per_set
        if c > per_set:
            bufs, base = scan(1, sets.pointer(first + j), c)[1], 0
        for k in range(max(c, 1)):
            col = base + k
            for o, b, s in zip(out, bufs, shape):
                if o is not None and s is not None:
                    o.extend(b[s[1] * col:s[1] * col + s[1]])
            owner.append(first + j)
            number.append(c)
            item.append(0 if c == 0 else k + 1)
    return tuple(out) + (owner, number, item)


def scan_rows(sets: Sets, scan: Scan, shape: Shape, per_set: int,
              block: int) -> Tuple[List[Any], Any, Any, Any, Any]:
    """Every item row of the sets: the arrays of `shape` (None where it
    says so), each row's set (0-based), the set's number from 1, the
    set's item count and the item's number (0 for a set without items)."""
    pieces = []
    for first in range(0, sets.n, block):
        count = min(block, sets.n - first)
        pieces.append(_block_numpy(sets, first, count, scan, per_set) if np is not None
                      else _block_lists(sets, first, count, scan, per_set, shape))
    width = len(shape) + 3
    joined: List[Any]
    if np is not None:
        if not pieces:
            empty = np.empty(0, dtype=np.int64)
            pieces.append(tuple(None if s is None else buffer(0, s[1], s[0]) for s in shape)
                          + (empty, empty, empty))
        joined = [None if pieces[0][i] is None else
                  np.concatenate([p[i] for p in pieces], axis=-1) for i in range(width)]
    else:
        joined = [None if s is None else array.array(s[0]) for s in shape] + [[], [], []]
        for p in pieces:
            for i, part in enumerate(joined):
                if part is not None:
                    part.extend(p[i])
    arrays, owner = joined[:len(shape)], joined[len(shape)]
    row = owner + 1 if np is not None else [j + 1 for j in owner]
    return arrays, owner, row, joined[len(shape) + 1], joined[len(shape) + 2]
