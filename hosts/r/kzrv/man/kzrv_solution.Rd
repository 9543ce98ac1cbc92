\name{print.kzrv_solution}
\alias{print.kzrv_solution}
\alias{format.kzrv_solution}
\alias{summary.kzrv_solution}
\alias{print.summary.kzrv_solution}
\alias{print.kzrv_equilibria}
\alias{format.kzrv_equilibria}
\alias{summary.kzrv_equilibria}
\title{Printing and summarising solutions and equilibria}
\description{
The results of \code{\link{kzrv_solve}} (class \code{"kzrv_solution"}) and
of \code{\link{kzrv_equilibria}} (class \code{"kzrv_equilibria"}) are data
frames: they subset, merge and convert as data frames do.  They print with
a line that counts the sets by status above the rows, and summarise as
counts by status and by validation code with the spread of \eqn{x^*}.
}
\usage{
\method{print}{kzrv_solution}(x, ...)
\method{format}{kzrv_solution}(x, ...)
\method{summary}{kzrv_solution}(object, ...)
\method{print}{summary.kzrv_solution}(x, ...)
\method{print}{kzrv_equilibria}(x, ...)
\method{format}{kzrv_equilibria}(x, ...)
\method{summary}{kzrv_equilibria}(object, ...)
}
\arguments{
  \item{x, object}{a result of \code{\link{kzrv_solve}} or
    \code{\link{kzrv_equilibria}}, or its summary.}
  \item{...}{passed to the data frame methods.}
}
\value{
\code{print} returns \code{x} invisibly; \code{format} a character matrix
as for a data frame; \code{summary} a list of class
\code{"summary.kzrv_solution"} with \code{headline}, \code{status} (a table),
\code{code} (a data frame of codes, meanings and row counts) and \code{x}
(the summary of \eqn{x^*} over the roots).
}
\examples{
sets <- rbind(c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0),
              c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0))
res <- kzrv_solve(sets)
res
summary(res)
as.data.frame(res)[, c("x", "status")]
}
\keyword{print}
