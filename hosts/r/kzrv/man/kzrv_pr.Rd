\name{kzrv_pr}
\alias{kzrv_pr}
\alias{kzrv_pc}
\alias{kzrv_pfn}
\alias{kzrv_prior}
\alias{kzrv_residual}
\title{The model's probabilities}
\description{
For one parameter set: B's response probability at beliefs \code{x}, A's
joint action probabilities at weights \code{q}, and the equilibrium
residual; the prior of each of several sets.
}
\usage{
kzrv_pr(x, set)
kzrv_pc(q, set)
kzrv_pfn(q, set)
kzrv_prior(x)
kzrv_residual(x, set, method = "legacy")
}
\arguments{
  \item{x}{for \code{kzrv_pr} and \code{kzrv_residual}, beliefs (numbers,
    usually in [0, 1]); for \code{kzrv_prior}, parameter sets as for
    \code{\link{kzrv_solve}}.}
  \item{q}{A's weight on the response, usually B's response probability.}
  \item{set}{one parameter set, as for \code{\link{kzrv_solve}}; it is not
    validated here.}
  \item{method}{\code{"legacy"}, the residual of the five-point bivariate
    method, or \code{"refined"}, that of the refined method (libkzrv's
    \code{kzrv_residual_refined}) with its slope; another string is
    refused in the library's words.}
}
\value{
\code{kzrv_pr}: \eqn{pr(x)}, the probability that B responds.
\code{kzrv_pc}: \eqn{P(a_A > w_A, A \mbox{ acts})}.
\code{kzrv_pfn}: \eqn{P(w_A > a_A, A \mbox{ acts})}.
\code{kzrv_prior}: \eqn{P(w_A > a_A)}, one a set.
\code{kzrv_residual}: a data frame with columns \code{x}, \code{residual}
(\eqn{x} minus the posterior at weight \eqn{pr(x)}), \code{pr} and
\code{pa} (\eqn{pc + pfn} at that weight), and with \code{method =
"refined"} \code{dr_dx}, the slope \eqn{dr/dx}.
}
\examples{
set <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
kzrv_pr(c(0, 0.5, 1), set)
kzrv_pc(0.5, set) + kzrv_pfn(0.5, set)
kzrv_prior(set)
kzrv_residual(c(0, 0.5, 1), set)
kzrv_residual(c(0.25, 0.5), set, method = "refined")
}
\keyword{math}
