"""The names the library gives: its quantities, validation codes, solve
statuses and methods, read from libkzrv once at import."""
import operator
from typing import Callable, List, Optional, Tuple

from ._loading import reentrant

_lib = reentrant()


def _text(p: Optional[bytes]) -> Optional[str]:
    return None if p is None else p.decode()


def _listed(name_of: Callable[[int], Optional[bytes]], unknown: Optional[str]) -> List[str]:
    """The names of 0, 1, ... up to the first the library does not know
    (which it names `unknown`)."""
    names: List[str] = []
    while True:
        name = _text(name_of(len(names)))
        if name is None or name == unknown:
            return names
        names.append(name)


# The 14 quantities of a parameter set, in the default layout (position
# i + 1 holds PARAMETERS[i]); a list, so that df[kzrv.PARAMETERS] selects them.
PARAMETERS: List[str] = _listed(_lib.kzrv_quantity_name, None)

# Statuses of a solved set, by number (enum kzrv_status).
STATUSES: Tuple[str, ...] = tuple(_listed(_lib.kzrv_status_name,
                                          _text(_lib.kzrv_status_name(-1))))

# The methods by number (enum kzrv_method): "legacy", "refined".
METHODS: Tuple[str, ...] = tuple(_listed(_lib.kzrv_method_name, None))

# The selection rules by number (enum kzrv_selection): "lowest", "highest",
# "follow", "bracket".
SELECTIONS: Tuple[str, ...] = tuple(_listed(_lib.kzrv_selection_name, None))

# How a branch of equilibria ends and how it was found, by number (enum
# kzrv_branch_status, enum kzrv_branch_origin).
BRANCH_STATUSES: Tuple[str, ...] = tuple(_listed(_lib.kzrv_branch_status_name,
                                                 _text(_lib.kzrv_branch_status_name(-1))))
BRANCH_ORIGINS: Tuple[str, ...] = tuple(_listed(_lib.kzrv_branch_origin_name,
                                                _text(_lib.kzrv_branch_origin_name(-1))))


def meaning(code: int) -> str:
    """The library's meaning of a validation code.

    Parameters
    ----------
    code : int
        A validation code (1, -1 ... -9); any other integer is an unknown code.

    Returns
    -------
    str
        What the code means, in the library's words.

    Examples
    --------
    >>> kzrv.meaning(-9)
    'a value is not a finite number'
    >>> kzrv.meaning(12345)
    'unknown code'
    """
    if isinstance(code, bool):
        raise TypeError("code: expected an integer, got bool")
    try:
        code = operator.index(code)
    except TypeError:
        raise TypeError("code: expected an integer, got %s" % type(code).__name__) from None
    # 0 is no code: the library's answer for integers beyond int32 too.
    return _text(_lib.kzrv_code_meaning(code if -2 ** 31 <= code < 2 ** 31 else 0)) or ""


def thread_count(threads: int) -> int:
    """The threads a batch call with `threads` may run on (kzrv_thread_count:
    the usable cores for 0, else the smaller of threads and those cores)."""
    return int(_lib.kzrv_thread_count(threads))
