"""Results of a DataFrame input: the carried columns (its index and its
columns other than the quantities), in their place, before the fields of
the library's table, in the same result class as any other batch's (its
to_frame() is the DataFrame with the input's index)."""
from typing import Any, Dict, Optional, Sequence, Type, TypeVar

from ._inputs import Sets
from ._record import Table

T = TypeVar("T", bound=Table)


def refuse_clashes(sets: Sets, fields: Sequence[str], name: str = "psets") -> None:
    """ValueError when a carried column has the name of a result field."""
    if sets.carried is None:
        return
    clash = [str(c) for c in sets.carried.columns if c in fields]
    if clash:
        raise ValueError("%s: the columns %s would be overwritten by the results; rename them"
                         % (name, ", ".join(clash)))


def frame(sets: Sets, columns: Dict[str, Any], kind: Type[T],
          take: Optional[Any] = None) -> T:
    """The result of `columns` for sets from a DataFrame: the input's
    carried columns first (row `take[r]` of the input for row r, when
    given), and its index kept for to_frame()."""
    import pandas as pd
    index = sets.index if take is None else sets.index.take(take)
    names, values = [], []
    carried = sets.carried
    if carried is not None:
        for i, name in enumerate(carried.columns):
            column = carried.iloc[:, i]
            got = column.to_numpy() if take is None else column.to_numpy()[take]
            names.append(name)
            values.append(pd.array(got, dtype=column.dtype))
    result = kind(names + list(columns), values + list(columns.values()))
    object.__setattr__(result, "_index", index)
    return result
