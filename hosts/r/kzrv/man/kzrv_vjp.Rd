\name{kzrv_vjp}
\alias{kzrv_vjp}
\alias{kzrv_jacobian}
\alias{kzrv_likelihood}
\title{Derivatives of the solve for estimation}
\description{
\code{kzrv_vjp} gives, for each set, the cotangents on \eqn{x^*},
\eqn{pr^*} and \eqn{pa^*} times their derivatives in the 14 quantities
(the library's vector-Jacobian product, \code{kzrv_solve_vjp}: one
evaluation of the partials a set).  \code{kzrv_jacobian} gives the
derivatives themselves, an \eqn{n \times 14}{n x 14} matrix per output.
\code{kzrv_likelihood} builds a log-likelihood whose quantities are linear
in covariates, with its exact gradient for \code{optim(method = "BFGS",
gr = )} and its scores per observation for \code{maxLik}.
}
\usage{
kzrv_vjp(x, cx = NULL, cpr = NULL, cpa = NULL, solution = NULL, tol = 1e-10,
         threads = 0)
kzrv_jacobian(x, output = c("x", "pr", "pa"), tol = 1e-10, threads = 0)
kzrv_likelihood(base, terms, loglik, tol = 1e-12, threads = 0)
}
\arguments{
  \item{x}{parameter sets, as for \code{\link{kzrv_solve}}; for
    \code{kzrv_jacobian} also a \code{kzrv_solve(method = "refined",
    sensitivities = TRUE)} result.}
  \item{cx, cpr, cpa}{the cotangents on \eqn{x^*}, \eqn{pr^*} and
    \eqn{pa^*}: a number or one a set (\code{NULL}: 0); at least one.}
  \item{solution}{the \code{kzrv_solve(x, method = "refined")} result of
    these sets, whose equilibria are then used (not solved again); without
    it each set is solved here with \code{tol}.}
  \item{output}{the outputs whose derivatives are wanted.}
  \item{tol, threads}{as for \code{\link{kzrv_solve}}.}
  \item{base}{one parameter set: the quantities that \code{terms} leaves fixed.}
  \item{terms}{a list of model matrices (one row an observation) named
    by quantities: quantity \eqn{q} of observation \eqn{i} is row \eqn{i}
    of \code{terms[[q]]} times its coefficients, which follow one another in
    the order of \code{terms}.}
  \item{loglik}{\code{function(pr, pa)} of the observations' \eqn{pr^*}
    and \eqn{pa^*}, returning \code{list(value, pr, pa)}: each
    observation's log-likelihood and its derivatives in \eqn{pr^*} and
    \eqn{pa^*} (and \code{x}, in \eqn{x^*}, if it depends on it).}
}
\value{
\code{kzrv_vjp}: a list of \code{gradient}, an \eqn{n \times 14}{n x 14}
matrix with a column per quantity (\code{NaN} for a set without a
derivative), and \code{derivative}, one word a set: \code{"smooth"} (a
simple root), \code{"held"} (\eqn{x^*} an end of the interval, held
fixed), \code{"fold"} (a root where \eqn{dr/dx} is 0 or within rounding
of a double root: two equilibria meet), \code{"jump"}, \code{"none"} (no
equilibrium) or \code{"mismatch"} (\code{solution} is not a refined solve
of the set).

\code{kzrv_jacobian}: an \eqn{n \times 14}{n x 14} matrix for one output,
a named list of them for several.

\code{kzrv_likelihood}: a list of functions of the coefficients:
\code{fn} (the log-likelihood), \code{gr} (its gradient), \code{scores}
(the gradient of each observation, an \eqn{n \times p}{n x p} matrix),
\code{sets} (the \eqn{n \times 14}{n x 14} sets), and
\code{coefficients}, their names.  \code{fn}, \code{gr} and \code{scores}
at the same coefficients share one solve and one product.
}
\examples{
v <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
kzrv_vjp(v, cpa = 1)$gradient[, "msa"]
kzrv_jacobian(v, "pr")[, "mcb"]
# Party A's threshold linear in a covariate z, the outcome "A acts".
z <- seq(-1, 1, length.out = 50)
acts <- c(rep(c(TRUE, FALSE, TRUE), 16), TRUE, TRUE)
m <- kzrv_likelihood(v, list(msa = cbind(1, z)), function(pr, pa)
  list(value = ifelse(acts, log(pa), log1p(-pa)),
       pa = ifelse(acts, 1 / pa, -1 / (1 - pa)), pr = 0))
fit <- optim(c(0, 0), m$fn, m$gr, method = "BFGS", control = list(fnscale = -1))
fit$par
}
