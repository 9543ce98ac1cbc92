# The per-call path of _calls.c.
from typing import Any, Tuple

def configure(solve: int, defaults: int, problem: int, start_problem: int, status_name: int,
              code_meaning: int, fields: Tuple[Any, ...], fields_with: Tuple[Any, ...],
              methods: Tuple[str, ...], selections: Tuple[str, ...], make: Any,
              array: Any) -> None: ...
def solve_one(pset: Any, tol: Any, threads: Any, method: Any, select: Any,
              sensitivities: Any) -> Any: ...
