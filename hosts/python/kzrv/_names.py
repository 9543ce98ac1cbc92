"""The names the library gives: its quantities, validation codes and
solve statuses, read from libkzrv once at import."""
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

# Statuses of a solved set, by number.
STATUSES = tuple(_text(_lib.kzrv_status_name(s)) for s in range(4))


def meaning(code):
    """The library's meaning of a validation code ("unknown code" for
    anything else)."""
    code = int(code)
    if not -2 ** 31 <= code < 2 ** 31:
        code = 0  # not a code; the library says so
    return _text(_lib.kzrv_code_meaning(code))


def status_name(status):
    """The library's name of a solve status: invalid, root, end or jump."""
    status = int(status)
    if not -2 ** 31 <= status < 2 ** 31:
        status = -1
    return _text(_lib.kzrv_status_name(status))
