\name{kzrv_equilibria}
\alias{kzrv_equilibria}
\title{Every equilibrium of each parameter set}
\description{
Scans the residual of each set over the beliefs \eqn{i / grid} and refines
each sign change with the method's root finder, on several threads: the
library's \code{kzrv_equilibria_rows}, one scan a set.  With
\code{certified = TRUE}, encloses every root of each set's residual in
ball arithmetic instead (libkzrv_certified, where the package was built
with Arb).
}
\usage{
kzrv_equilibria(x, tol = 1e-10, grid = 1000, method = "refined",
                sensitivities = FALSE, threads = 0, certified = FALSE,
                max_intervals = 4000, max_seconds = 0)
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
  \item{certified}{\code{TRUE} for the certified scan: \code{tol},
    \code{grid}, \code{method} and \code{sensitivities} do not apply to
    it and are refused when given; \code{max_intervals} and
    \code{max_seconds} apply to it only (the library's rule, in its
    words: "method does not apply to the certified scan").}
  \item{max_intervals}{the intervals the certified scan encloses a set
    (Newton steps included), a whole number \eqn{\ge 1}.}
  \item{max_seconds}{an opt-in time limit of the certified scan a set, a
    finite number \eqn{\ge 0} (0: none, the default, so that the items
    depend on the set alone); past \code{max_intervals}, what is left of
    \eqn{[0, 1]} is an \code{"unresolved"} item, past the time limit a
    \code{"timed_out"} one.}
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
\code{prior}, \code{residual}, \code{dr_dx}, \code{log_pa},
\code{log1m_pa}, \code{log_pr}, \code{log1m_pr} (as in
\code{\link{kzrv_solve}}), \code{status} (\code{"root"}, \code{"jump"}
or \code{"flat"}), \code{code}, \code{meaning}, \code{nan_at_0} and
\code{roots_missed}, and with sensitivities \code{dx_d<q>},
\code{dpr_d<q>}, \code{dpa_d<q>}.  A set without roots has one row with
\code{roots} and \code{root} 0, \code{NaN} values but its prior, and the
status \code{"invalid"}, \code{"undefined"} or \code{"end"}.  Row names are
the sets' names, made unique.

With \code{certified = TRUE}, a data frame of class \code{"kzrv_certified"}
with one row an item of each set, in increasing order: the carried
columns, then the columns of the library's certified table: \code{row},
\code{items} (the set's number of items), \code{item}, \code{x_lower},
\code{x_upper}, \code{kind}, \code{sign_lower}, \code{sign_upper} (the
sign of \eqn{r} at the ends, 2 where not decided), \code{code} and
\code{meaning}.  Every root of the residual of the model in exact real
arithmetic lies in an item, and outside them \eqn{r} has none.  An item is
\code{"simple"} (exactly one root, \eqn{r' \ne 0} there, \eqn{r} of
opposite signs at the ends, width at most \eqn{10^{-12}} or between adjacent doubles),
\code{"at_zero"} (\eqn{[0, 0]}: \eqn{r(0) = 0} by the rule at belief 0),
\code{"jump"} (one discontinuity and no root) or \code{"unresolved"}
(not decided within the budget: it may hold a multiple root, a cluster or
a jump).  A set without items, or an invalid one, has one row with
\code{items} and \code{item} 0, \code{NaN} bounds, \code{NA} kind and
signs, and its code.  Without Arb the call is an error that says so.
}
\examples{
set <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
kzrv_equilibria(set)
kzrv_equilibria(rbind(one = set, three = three))[, c("row", "root", "x", "status")]
# An error where kzrv was built without Arb:
try(kzrv_equilibria(three, certified = TRUE))
}
\keyword{math}
