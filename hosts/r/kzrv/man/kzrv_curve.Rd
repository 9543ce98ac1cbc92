\name{kzrv_curve}
\alias{kzrv_curve}
\alias{plot.kzrv_curve}
\alias{print.kzrv_curve}
\alias{as.data.frame.kzrv_curve}
\alias{autoplot.kzrv_curve}
\title{The residual curve of a parameter set and its plot}
\description{
The residual \eqn{r(x)}, \eqn{pr(x)} and \eqn{pa(x)} over beliefs from 0 to
1 with the set's equilibria, the roots of its scan by
\code{\link{kzrv_equilibria}}; \code{plot} draws the curve with the
equilibria marked in base graphics, and \code{autoplot} (where
\pkg{ggplot2} is installed) as a ggplot.
}
\usage{
kzrv_curve(set, points = 201, tol = 1e-10, grid = 1000, method = "refined")
\method{plot}{kzrv_curve}(x, y, ..., main = "Residual over beliefs",
     xlab = "belief x", ylab = "r(x) = x - posterior")
\method{print}{kzrv_curve}(x, ...)
\method{as.data.frame}{kzrv_curve}(x, row.names = NULL, optional = FALSE, ...)
\method{autoplot}{kzrv_curve}(object, ..., main = "Residual over beliefs",
     xlab = "belief x", ylab = "r(x) = x - posterior")
}
\arguments{
  \item{set}{one parameter set, as for \code{\link{kzrv_solve}}.}
  \item{points}{the number of beliefs of the curve, \eqn{\ge 2}.}
  \item{tol, grid, method}{passed to \code{\link{kzrv_equilibria}}; the
    curve is the residual of \code{\link{kzrv_residual}} by the same
    method, so that the refined curve crosses zero at the refined roots
    (the legacy residual differs from it by the five-point method's
    error, about \eqn{10^{-8}}).}
  \item{x, object}{a \code{kzrv_curve}.}
  \item{row.names, optional}{as for \code{\link{as.data.frame}}.}
  \item{y}{unused.}
  \item{...}{graphical parameters for \code{\link[graphics]{plot}}, or
    arguments for \code{print}.}
  \item{main, xlab, ylab}{title and axis labels.}
}
\value{
\code{kzrv_curve}: a list of class \code{kzrv_curve} with the data frames
\code{curve} (as from \code{\link{kzrv_residual}} with the method) and \code{equilibria}
(as from \code{\link{kzrv_equilibria}}), and the method.  \code{plot}
and \code{print} return \code{x} invisibly; \code{as.data.frame} gives
the curve's data frame (\code{x}, \code{residual}, \code{pr},
\code{pa}, and \code{dr_dx} for the refined method); \code{autoplot} a ggplot.
}
\examples{
set <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
cv <- kzrv_curve(set)
cv
plot(cv)
head(as.data.frame(cv))
plot(kzrv_curve(set, method = "refined"))
if (requireNamespace("ggplot2", quietly = TRUE)) ggplot2::autoplot(cv)
}
\keyword{hplot}
