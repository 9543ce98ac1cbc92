\name{kzrv_curve}
\alias{kzrv_curve}
\alias{plot.kzrv_curve}
\alias{print.kzrv_curve}
\title{The residual curve of a parameter set and its plot}
\description{
The residual \eqn{r(x)}, \eqn{pr(x)} and \eqn{pa(x)} over beliefs from 0 to
1 with the set's equilibria; \code{plot} draws the curve with the
equilibria marked.
}
\usage{
kzrv_curve(set, points = 201, tol = 1e-10, grid = 1000)
\method{plot}{kzrv_curve}(x, y, ..., main = "Residual over beliefs",
     xlab = "belief x", ylab = "r(x) = x - posterior")
\method{print}{kzrv_curve}(x, ...)
}
\arguments{
  \item{set}{one valid parameter set, as for \code{\link{kzrv_solve}}.}
  \item{points}{the number of beliefs of the curve, \eqn{\ge 2}.}
  \item{tol, grid}{passed to \code{\link{kzrv_equilibria}}.}
  \item{x}{a \code{kzrv_curve}.}
  \item{y}{unused.}
  \item{...}{graphical parameters for \code{\link[graphics]{plot}}, or
    arguments for \code{print}.}
  \item{main, xlab, ylab}{title and axis labels.}
}
\value{
\code{kzrv_curve}: a list of class \code{kzrv_curve} with the data frames
\code{curve} (as from \code{\link{kzrv_residual}}) and \code{equilibria}
(as from \code{\link{kzrv_equilibria}}).  \code{plot} and \code{print}
return \code{x} invisibly.
}
\examples{
set <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
cv <- kzrv_curve(set)
cv
plot(cv)
}
\keyword{hplot}
