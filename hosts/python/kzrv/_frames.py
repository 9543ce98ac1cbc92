"""pandas results: the carried columns of a DataFrame input (its index and
its columns other than the quantities), in their place, before the fields
of the library's table."""
from typing import Any, Dict, Optional, Sequence

from ._inputs import Sets


def refuse_clashes(sets: Sets, fields: Sequence[str], name: str = "psets") -> None:
    """ValueError when a carried column has the name of a result field."""
    if sets.carried is None:
        return
    clash = [str(c) for c in sets.carried.columns if c in fields]
    if clash:
        raise ValueError("%s: the columns %s would be overwritten by the results; rename them"
                         % (name, ", ".join(clash)))


def frame(sets: Sets, columns: Dict[str, Any], take: Optional[Any] = None) -> Any:
    """The DataFrame of `columns` for sets from a DataFrame: the input's
    index and carried columns first (row `take[r]` of the input for row r,
    when given)."""
    import pandas as pd
    index = sets.index if take is None else sets.index.take(take)
    result = pd.DataFrame(columns, index=index)
    carried = sets.carried
    if carried is not None:
        for i, name in enumerate(carried.columns):
            column = carried.iloc[:, i]
            values = column.to_numpy() if take is None else column.to_numpy()[take]
            result.insert(i, name, pd.array(values, dtype=column.dtype),
                          allow_duplicates=True)
    return result
