"""x*, pr*, pa* of parameter sets as PyTorch tensors, differentiable:
an autograd.Function whose backward is libkzrv's vector-Jacobian product
(kzrv.solve_vjp), one evaluation of the partials per set.

    import kzrv.torch
    x, pr, pa = kzrv.torch.solve(psets)      # psets an (n, 14) float64 tensor
    loss = f(x, pr, pa); loss.backward()     # psets.grad, (n, 14)

PyTorch is optional (Debian's python3-torch): this module imports it,
the rest of kzrv does not.  The function is written in the style of the
torch installed: with setup_context (PyTorch 2.0 and later) where torch
has it, and with the classic forward(ctx, ...) before that.  A set
without a derivative (a fold, a jump, no equilibrium; see
kzrv.Gradient) gets NaN gradients."""
from typing import Any, Tuple

import numpy as np
import torch

from . import _inputs
from ._gradients import vjp_sets
from ._options import options
from ._solve import solve_sets

__all__ = ["Solve", "solve"]


def _sets(psets: Any) -> Any:
    if psets.dtype != torch.float64 or psets.dim() != 2 or psets.shape[1] != _inputs.NSET:
        raise ValueError("psets: expected an (n, %d) float64 tensor, got %s %s"
                         % (_inputs.NSET, tuple(psets.shape), psets.dtype))
    return _inputs.parameter_sets(psets.detach().cpu().numpy(), axis=1)


def _forward(psets: Any, tol: float, threads: int) -> Tuple[Any, ...]:
    """x*, pr*, pa*, and the solve's rows (n, 5) and info (n, 4), which
    the backward reads."""
    opt = options(tol, threads, "refined", sensitivities=True)
    out = solve_sets(_sets(psets), None, opt, False)
    values = torch.from_numpy(out.values.T).to(psets.device)  # (n, 5), C order
    info = torch.from_numpy(out.info.T).to(psets.device)
    return values[:, 0].clone(), values[:, 1].clone(), values[:, 2].clone(), values, info


def _backward(psets: Any, values: Any, info: Any, threads: int, gx: Any, gpr: Any,
              gpa: Any) -> Any:
    sets = _sets(psets)
    cot = np.zeros((3, sets.n), order="F")
    for i, g in enumerate((gx, gpr, gpa)):
        if g is not None:
            cot[i] = g.detach().cpu().numpy()
    # The rows as the solve laid them out: (n, 5) in C order is (5, n) by columns.
    rows = (values.detach().cpu().numpy().T, info.detach().cpu().numpy().T)
    opt = options(0.0, threads, "refined", sensitivities=True)
    grad, _ = vjp_sets(sets, None, opt, rows, cot, 3)
    return torch.from_numpy(np.ascontiguousarray(grad.T)).to(psets.device)


if hasattr(torch.autograd.Function, "setup_context"):
    class Solve(torch.autograd.Function):
        """The refined solve of an (n, 14) float64 tensor: x*, pr*, pa*,
        and the solve's rows and info (not differentiable)."""

        @staticmethod
        def forward(psets: Any, tol: float, threads: int) -> Any:  # type: ignore[override]
            return _forward(psets, tol, threads)

        @staticmethod
        def setup_context(ctx: Any, inputs: Any, output: Any) -> None:
            ctx.mark_non_differentiable(output[3], output[4])
            ctx.save_for_backward(inputs[0], output[3], output[4])
            ctx.threads = inputs[2]

        @staticmethod
        def backward(ctx: Any, gx: Any, gpr: Any, gpa: Any, *_: Any) -> Any:  # type: ignore[override]
            psets, values, info = ctx.saved_tensors
            return _backward(psets, values, info, ctx.threads, gx, gpr, gpa), None, None
else:
    class Solve(torch.autograd.Function):  # type: ignore[no-redef]
        """The refined solve of an (n, 14) float64 tensor: x*, pr*, pa*,
        and the solve's rows and info (not differentiable)."""

        @staticmethod
        def forward(ctx: Any, psets: Any, tol: float, threads: int) -> Any:  # type: ignore[override]
            got = _forward(psets, tol, threads)
            ctx.mark_non_differentiable(got[3], got[4])
            ctx.save_for_backward(psets, got[3], got[4])
            ctx.threads = threads
            return got

        @staticmethod
        def backward(ctx: Any, gx: Any, gpr: Any, gpa: Any, *_: Any) -> Any:  # type: ignore[override]
            psets, values, info = ctx.saved_tensors
            return _backward(psets, values, info, ctx.threads, gx, gpr, gpa), None, None


def solve(psets: Any, tol: float = 1e-12, threads: int = 0) -> Tuple[Any, Any, Any]:
    """x*, pr*, pa* (tensors of n) of the refined solve of each row of
    psets, an (n, 14) float64 tensor in the order of kzrv.PARAMETERS;
    differentiable in psets."""
    got = Solve.apply(psets, tol, threads)
    return got[0], got[1], got[2]
