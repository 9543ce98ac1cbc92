"""A worked estimation: maximum likelihood with the exact gradient of the
refined solve.

Each observation i has a covariate z_i.  Party A's threshold and party
B's threshold are linear in it,
    msa_i = a0 + a1 z_i,    mcb_i = b0 + b1 z_i,
and the other twelve quantities are those of BASE.  What is observed is
one of three outcomes at the set's equilibrium x*:
    0  A does not act                      probability 1 - pa*
    1  A acts and B does not respond       probability pa* (1 - pr*)
    2  A acts and B responds               probability pa* pr*
The log-likelihood's gradient in (a0, a1, b0, b1) is one vector-Jacobian
product of the solve: the cotangents are the log-likelihood's derivatives
in pa* and pr*, and the chain through the linear terms multiplies the
columns msa and mcb of the product by (1, z).

    python3 examples/estimation.py            # 10^4 observations, SciPy and PyTorch
"""
import sys

import numpy as np
import scipy.optimize

import kzrv

BASE = np.array([0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0])
NAMES = ("a0", "a1", "b0", "b1")
TRUE = np.array([0.1, 0.5, 0.0, -0.4])
MSA, MCB = kzrv.PARAMETERS.index("msa"), kzrv.PARAMETERS.index("mcb")
TOL = 1e-12


def sets(beta, z):
    """The (n, 14) parameter sets of the coefficients beta."""
    p = np.tile(BASE, (len(z), 1))
    p[:, MSA] = beta[0] + beta[1] * z
    p[:, MCB] = beta[2] + beta[3] * z
    return p


def simulate(n, seed=34):
    """Covariates and outcomes of n observations drawn at TRUE."""
    rng = np.random.default_rng(seed)
    z = rng.standard_normal(n)
    s = kzrv.solve(sets(TRUE, z), method="refined", tol=TOL)
    u = rng.random(n)
    y = np.where(u < 1 - s.pa, 0, np.where(u < 1 - s.pa * s.pr, 1, 2))
    return z, y


def contributions(beta, z, y):
    """Each observation's log-likelihood and its gradient in beta (n, 4)."""
    p = sets(beta, z)
    s = kzrv.solve(p, method="refined", tol=TOL)
    pa, pr = s.pa, s.pr
    acts, responds = y > 0, y == 2
    ll = np.where(acts, np.log(pa) + np.where(responds, np.log(pr), np.log1p(-pr)),
                  np.log1p(-pa))
    # The cotangents: d ll / d pa* and d ll / d pr*.
    c_pa = np.where(acts, 1 / pa, -1 / (1 - pa))
    c_pr = np.where(acts, np.where(responds, 1 / pr, -1 / (1 - pr)), 0.0)
    g = kzrv.solve_vjp(p, pr=c_pr, pa=c_pa, solution=s).gradient
    scores = np.column_stack([g[:, MSA], g[:, MSA] * z, g[:, MCB], g[:, MCB] * z])
    return ll, scores


def negative_loglik(beta, z, y):
    """-log L and its gradient, for scipy.optimize.minimize(jac=True)."""
    ll, scores = contributions(beta, z, y)
    return -ll.sum(), -scores.sum(axis=0)


def fit_scipy(z, y, start=np.zeros(4)):
    """The maximum-likelihood coefficients by BFGS with the exact gradient,
    and their standard errors from the outer product of the scores."""
    # -log L sums 10^4 terms: it is known to about 1e-12, and its summed
    # scores hold their last digits near 1e-6 only, where the line search can
    # no longer tell the log-likelihoods apart; a gradient below 1e-5 moves
    # the estimates by about 1e-9, far inside their errors.
    fit = scipy.optimize.minimize(negative_loglik, start, args=(z, y), jac=True,
                                  method="BFGS", options={"gtol": 1e-5})
    _, scores = contributions(fit.x, z, y)
    se = np.sqrt(np.diag(np.linalg.inv(scores.T @ scores)))
    return fit.x, se, fit


def fit_torch(z, y, start=np.zeros(4)):
    """The same fit with kzrv.torch: the sets built in torch, the
    log-likelihood's gradient by autograd through the solve."""
    import torch
    import kzrv.torch
    zt, yt = torch.from_numpy(z), torch.from_numpy(y)
    beta = torch.tensor(start, dtype=torch.float64, requires_grad=True)
    base = torch.from_numpy(BASE)

    def loss():
        p = base.repeat(len(z), 1)
        p[:, MSA] = beta[0] + beta[1] * zt
        p[:, MCB] = beta[2] + beta[3] * zt
        _, pr, pa = kzrv.torch.solve(p, TOL)
        ll = torch.where(yt > 0, torch.log(pa) + torch.where(yt == 2, torch.log(pr),
                                                             torch.log1p(-pr)),
                         torch.log1p(-pa))
        return -ll.sum()

    opt = torch.optim.LBFGS([beta], max_iter=200, tolerance_grad=1e-7,
                            line_search_fn="strong_wolfe")

    def closure():
        opt.zero_grad()
        value = loss()
        value.backward()
        return value

    opt.step(closure)
    return beta.detach().numpy()


def main(n=10000):
    z, y = simulate(n)
    est, se, fit = fit_scipy(z, y)
    print("%d observations; outcomes %s" % (n, np.bincount(y, minlength=3)))
    print("SciPy BFGS: %d evaluations, log-likelihood %.4f" % (fit.nfev, -fit.fun))
    print("%-4s %9s %9s %9s %7s" % ("", "true", "estimate", "s.e.", "z"))
    for name, t, e, s in zip(NAMES, TRUE, est, se):
        print("%-4s %9.4f %9.4f %9.4f %7.2f" % (name, t, e, s, (e - t) / s))
    try:
        print("PyTorch LBFGS:", np.round(fit_torch(z, y), 4))
    except ImportError:
        print("PyTorch LBFGS: torch is not installed")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 10000)
