"""Python callables handed to the libraries as C callbacks.

An exception cannot cross the C call: the callback keeps the first one,
returns NaN from then on, and the caller raises it once the library call
has returned."""


def guarded(call):
    """(safe, errors): safe(*args) is float(call(*args)), or NaN once call
    has raised; errors holds what it raised."""
    errors = []

    def safe(*args):
        if errors:
            return float("nan")
        try:
            return float(call(*args))
        except BaseException as exc:  # noqa: B902 - raised again after the call
            errors.append(exc)
            return float("nan")

    return safe, errors


def raise_first(errors):
    """Raises what a guarded callback kept, if anything."""
    if errors:
        raise errors[0]
