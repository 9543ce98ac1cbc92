\name{kzrv-package}
\alias{kzrv-package}
\docType{package}
\title{Two-party belief model and normal probabilities}
\description{
Party A holds three jointly normal quantities \eqn{v_A}, \eqn{a_A},
\eqn{w_A} and acts when a weighted sum of \eqn{v_A} and the larger of
\eqn{a_A} and \eqn{w_A} exceeds its threshold; party B holds \eqn{v_B},
\eqn{w_B} and responds when a weighted sum of them exceeds its threshold.
B's belief \eqn{x} sets B's weights, the probability that B responds sets
A's.  A parameter set is 14 numbers, named by \code{\link{kzrv_quantities}()}.

\code{\link{kzrv_solve}} finds for each set the equilibrium belief
\eqn{x^*}, the belief equal to the posterior probability that
\eqn{w_A > a_A} given that A acts.  \code{\link{kzrv_check}} validates sets,
\code{\link{kzrv_equilibria}} lists every equilibrium of each set and
\code{\link{kzrv_curve}} draws its residual; \code{\link{kzrv_branches}}
follows every equilibrium of a set as one quantity moves, through its
folds.  The model's probabilities are
in \code{\link{kzrv_pr}}, the normal kernels in \code{\link{kzrv_phi}}.

The computations are the compiled code of the \samp{lib_kZRV} library and
of its reentrant interface \samp{libkzrv}, built into this package:
results are bit for bit those of the library, and the result tables have
the columns, the words and the refusals of every other surface of it (the
command line \command{kzrv}, the Python package).  The vignette,
\code{vignette("kzrv")}, walks through a batch.
}
\keyword{package}
