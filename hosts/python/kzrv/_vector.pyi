# The C loops of _vector.c.
from typing import Any, Tuple

KIND_D_D: int
KIND_D_DDD: int
KIND_D_DPL: int
KIND_RESID: int
KIND_TRIPLE: int
KIND_P_D: int
KIND_P_DDD: int
KIND_OUT_D: int
KIND_OUT_DDD: int
KIND_OUT_DP: int

def apply(kind: int, function: int, outputs: Tuple[Any, ...], inputs: Tuple[Any, ...],
          pset: int, layout: int) -> None: ...
