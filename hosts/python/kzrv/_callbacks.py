"""Python callables handed to the libraries as C callbacks.

An exception cannot cross the C call: the callback keeps the first one,
returns NaN from then on, and the caller raises it once the library call
has returned."""
from typing import Any, Callable, List, Tuple


def guarded(call: Callable[..., Any]) -> Tuple[Callable[..., float], List[BaseException]]:
    """(safe, errors): safe(*args) is float(call(*args)), or NaN once call
    has raised; errors holds what it raised."""
    errors: List[BaseException] = []

    def safe(*args: Any) -> float:
        if errors:
            return float("nan")
        try:
            return float(call(*args))
        except BaseException as exc:  # noqa: B902 - raised again after the call
            errors.append(exc)
            return float("nan")

    return safe, errors


def raise_first(errors: List[BaseException]) -> None:
    """Raises what a guarded callback kept, if anything."""
    if errors:
        raise errors[0]
