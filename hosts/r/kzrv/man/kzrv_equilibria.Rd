\name{kzrv_equilibria}
\alias{kzrv_equilibria}
\title{Every equilibrium of a parameter set}
\description{
Scans the residual over the beliefs \eqn{i / grid} and refines each sign
change with the root finder.
}
\usage{
kzrv_equilibria(set, tol = 1e-10, grid = 1000)
}
\arguments{
  \item{set}{one valid parameter set, as for \code{\link{kzrv_solve}}.}
  \item{tol}{the root finder's tolerance: a single finite number \eqn{\ge 0}.}
  \item{grid}{the number of intervals of the scan: a whole number \eqn{\ge 1}.}
}
\details{
A grid point where the residual is exactly 0 is an equilibrium; an
interval whose ends have strictly opposite signs holds one.  Equilibria
closer together than a grid step may be missed.  When \eqn{r(0)} is not a
number the scan starts at \eqn{2^{-1022}}.
}
\value{
A data frame with columns \code{x}, \code{pr}, \code{pa} and
\code{residual}, one row an equilibrium, in increasing order of \code{x}.
}
\examples{
set <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
kzrv_equilibria(set)
}
\keyword{math}
