\name{print.kzrv_solution}
\alias{print.kzrv_solution}
\alias{format.kzrv_solution}
\alias{summary.kzrv_solution}
\alias{print.summary.kzrv_solution}
\alias{plot.kzrv_solution}
\alias{print.kzrv_equilibria}
\alias{format.kzrv_equilibria}
\alias{summary.kzrv_equilibria}
\alias{plot.kzrv_equilibria}
\alias{print.kzrv_certified}
\alias{format.kzrv_certified}
\alias{summary.kzrv_certified}
\title{Printing, summarising and plotting solutions, equilibria and certified items}
\description{
The results of \code{\link{kzrv_solve}} (class \code{"kzrv_solution"}),
of \code{\link{kzrv_equilibria}} (class \code{"kzrv_equilibria"}) and of
its certified scan (class \code{"kzrv_certified"}) are data frames, or
tibbles when a tibble went in: they subset, merge and convert as those do.
They print with a line that counts the sets by status (the items by kind)
above the rows, and summarise as counts by status or kind and by
validation code with the spread of \eqn{x^*}.  \code{plot} draws
\eqn{x^*} of each set (each root) against its row, a symbol and a colour a
status.
}
\usage{
\method{print}{kzrv_solution}(x, ...)
\method{format}{kzrv_solution}(x, ...)
\method{summary}{kzrv_solution}(object, ...)
\method{print}{summary.kzrv_solution}(x, ...)
\method{plot}{kzrv_solution}(x, y, ..., main = .headline(x), xlab = "set (row)",
     ylab = "equilibrium belief x*", legend = TRUE)
\method{print}{kzrv_equilibria}(x, ...)
\method{format}{kzrv_equilibria}(x, ...)
\method{summary}{kzrv_equilibria}(object, ...)
\method{plot}{kzrv_equilibria}(x, y, ..., main = .headline(x), xlab = "set (row)",
     ylab = "equilibrium belief x*", legend = TRUE)
\method{print}{kzrv_certified}(x, ...)
\method{format}{kzrv_certified}(x, ...)
\method{summary}{kzrv_certified}(object, ...)
}
\arguments{
  \item{x, object}{a result of \code{\link{kzrv_solve}} or
    \code{\link{kzrv_equilibria}}, or its summary.}
  \item{y}{unused.}
  \item{...}{passed to the data frame (tibble) methods, or graphical
    parameters for \code{plot}.}
  \item{main, xlab, ylab}{title and axis labels.}
  \item{legend}{whether to draw a legend of the statuses.}
}
\value{
\code{print} and \code{plot} return \code{x} invisibly; \code{format} a
character matrix as for a data frame; \code{summary} a list of class
\code{"summary.kzrv_solution"} with \code{headline}, \code{status} and
\code{kind} (tables, where the result has them), \code{code} (a data
frame of codes, meanings and row counts) and \code{x} (the summary of
\eqn{x^*} over the roots).
}
\examples{
sets <- rbind(c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0),
              c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0))
res <- kzrv_solve(sets)
res
summary(res)
plot(res)
as.data.frame(res)[, c("x", "status")]
}
\keyword{print}
