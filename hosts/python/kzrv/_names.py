"""The names the library gives: its quantities, validation codes and
solve statuses, read from libkzrv once at import."""
import operator

from ._loading import reentrant

_lib = reentrant()


def _text(p):
    return None if p is None else p.decode()


def _quantities():
    names = []
    while True:
        name = _text(_lib.kzrv_quantity_name(len(names)))
        if name is None:
            return tuple(names)
        names.append(name)


# The 14 quantities of a parameter set, in the default layout (position
# i + 1 holds PARAMETERS[i]).
PARAMETERS = _quantities()



def _statuses():
    """The names of statuses 0, 1, ... up to the first the library does not
    know (which it names as it names -1)."""
    unknown, names = _text(_lib.kzrv_status_name(-1)), []
    while True:
        name = _text(_lib.kzrv_status_name(len(names)))
        if name == unknown:
            return tuple(names)
        names.append(name)


# Statuses of a solved set, by number (enum kzrv_status).
STATUSES = _statuses()


def meaning(code):
    """The library's meaning of a validation code ("unknown code" for
    any other integer)."""
    if isinstance(code, bool):
        raise TypeError("code: expected an integer, got bool")
    try:
        code = operator.index(code)
    except TypeError:
        raise TypeError("code: expected an integer, got %s" % type(code).__name__) from None
    # 0 is no code: the library's answer for integers beyond int32 too.
    return _text(_lib.kzrv_code_meaning(code if -2 ** 31 <= code < 2 ** 31 else 0))
