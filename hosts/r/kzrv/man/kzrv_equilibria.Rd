\name{kzrv_equilibria}
\alias{kzrv_equilibria}
\title{Every equilibrium of each parameter set}
\description{
Scans the residual of each set over the beliefs \eqn{i / grid} and refines
each sign change with the method's root finder, on several threads: the
library's \code{kzrv_equilibria_sets}, one scan a set.
}
\usage{
kzrv_equilibria(x, tol = 1e-10, grid = 1000, method = "legacy",
                sensitivities = FALSE, threads = 0)
}
\arguments{
  \item{x}{parameter sets, as for \code{\link{kzrv_solve}}: one set or a
    batch (the other columns of a data frame are carried).}
  \item{tol}{the root finder's tolerance: a finite number \eqn{\ge 0}.}
  \item{grid}{the number of intervals of the scan: a whole number \eqn{\ge 1}.}
  \item{method, sensitivities, threads}{as for \code{\link{kzrv_solve}}:
    with \code{method = "refined"} the refined residual is scanned and each
    root refined by its Newton iteration, and \code{sensitivities = TRUE}
    gives each root its derivatives.}
}
\details{
A grid point where the residual is exactly 0 is an equilibrium; an
interval whose ends have strictly opposite signs holds one.  Equilibria
closer together than a grid step may be missed (\code{roots_missed} tells
when the count of sign changes shows it).  When \eqn{r(0)} is not a number
the scan starts where the residual is one.  The options are refused as
\code{\link{kzrv_solve}} refuses them, in the library's words.
}
\value{
A data frame of class \code{"kzrv_equilibria"} (see
\code{\link{print.kzrv_solution}}) with one row a root of each set, in
increasing order of \code{x} within a set: the carried columns of a data
frame \code{x}, then the columns of the library's equilibria table:
\code{row} (the set's number), \code{roots} (its number of roots),
\code{root} (the root's number in its set), \code{x}, \code{pr}, \code{pa},
\code{prior}, \code{residual}, \code{status} (\code{"root"}, \code{"jump"}
or \code{"flat"}), \code{code}, \code{meaning}, \code{nan_at_0} and
\code{roots_missed}, and with sensitivities \code{dx_d<q>},
\code{dpr_d<q>}, \code{dpa_d<q>}.  A set without roots has one row with
\code{roots} and \code{root} 0, \code{NaN} values but its prior, and the
status \code{"invalid"}, \code{"undefined"} or \code{"end"}.  Row names are
the sets' names, made unique.
}
\examples{
set <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
kzrv_equilibria(set)
kzrv_equilibria(rbind(one = set, three = three))[, c("row", "root", "x", "status")]
}
\keyword{math}
