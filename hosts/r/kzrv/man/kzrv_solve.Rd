\name{kzrv_solve}
\alias{kzrv_solve}
\title{Equilibrium belief of each parameter set}
\description{
Validates and solves each parameter set on its own: an invalid set marks
only its own row.
}
\usage{
kzrv_solve(x, tol = 1e-10, method = "legacy", sensitivities = FALSE)
}
\arguments{
  \item{x}{parameter sets: a data frame or a matrix with one set a row and
    columns named by \code{kzrv_quantities()} in any order (other columns
    are ignored; a quantity named twice is an error), a matrix with rows so
    named and one set a column, an unnamed matrix with 14 columns (one set
    a row) or 14 rows (one set a column), or one set as a vector of 14,
    named or in the order of \code{kzrv_quantities()}.}
  \item{tol}{the root finder's tolerance, absolute and relative: a single
    finite number \eqn{\ge 0}.}
  \item{method}{\code{"legacy"}: \samp{lib_kZRV}'s solve bit for bit (the
    five-point bivariate method, errors about \eqn{10^{-8}}, and Brent's
    root finder); \code{"refined"}: the refined bivariate method (about
    \eqn{10^{-15}}) and a Newton iteration on the analytic slope of the
    residual, safeguarded by the bracket (\code{tol} down to about
    \eqn{10^{-14}} is met).}
  \item{sensitivities}{\code{TRUE} adds the derivatives of \eqn{x^*},
    \eqn{pr(x^*)} and \eqn{pa(x^*)} with respect to each quantity (needs
    \code{method = "refined"}).}
}
\details{
The residual \eqn{r(x) = x - P(w_A > a_A \mid A \mbox{ acts})} is searched
for a sign change on \eqn{[0, 1]} by Brent's method.  Where \eqn{r(0)} is
not a number (B never responds at belief 0 and A never acts there) the
search runs on \eqn{[2^{-1022}, 1]}.  A set with a value that is not a
finite number (\code{NA}, \code{NaN}, \code{Inf}) is invalid with code -9.
}
\value{
A data frame with one row a set (row names from the sets' names, when they
are unique):
\item{x}{the equilibrium belief \eqn{x^*}.}
\item{pr}{B's response probability at \eqn{x^*}.}
\item{pa}{the probability that A acts at \eqn{x^*}.}
\item{prior}{\eqn{P(w_A > a_A)}.}
\item{residual}{\eqn{r(x^*)}.}
\item{status}{\code{"root"}: \eqn{r(x^*)} is 0 to within the root
  finder's tolerance and the residual's own error, \eqn{x^*} is an
  equilibrium; \code{"end"}: no sign change, \eqn{x^*} is the end with the
  smaller \eqn{|r|}; \code{"jump"}: the bracket closed on a jump of
  \eqn{r}, not on a root; \code{"flat"} (refined method only): a root
  where \eqn{dr/dx} is 0 or not a number, so \eqn{x^*} has no derivative;
  \code{"invalid"}: see \code{code}.}
\item{code, meaning}{the validation code and its meaning (see
  \code{\link{kzrv_check}}).}
\item{nan_at_zero}{\code{TRUE} when \eqn{r(0)} is not a number.}
An invalid set has \code{NaN} results.  With \code{sensitivities = TRUE}
the columns \code{dx_d<q>}, \code{dpr_d<q>}, \code{dpa_d<q>} follow for
each quantity \code{q}: the derivatives of \eqn{x^*}, \eqn{pr(x^*)} and
\eqn{pa(x^*)} by the implicit function theorem at a root; at an end (or a
root at an end of the interval) \eqn{x^*} is held fixed; \code{NaN} for a
jump, a flat root or an invalid set.
}
\seealso{\code{\link{kzrv_check}}, \code{\link{kzrv_equilibria}}, \code{\link{kzrv_curve}}}
\examples{
sets <- rbind(c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0),
              c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0))
kzrv_solve(sets)

# By name, in any order
d <- as.data.frame(sets)
names(d) <- kzrv_quantities()
kzrv_solve(d[, rev(names(d))], tol = 1e-12)[, c("x", "status", "code")]

# The refined method and the sensitivities of x* to the means
s <- kzrv_solve(sets[1, ], tol = 1e-14, method = "refined", sensitivities = TRUE)
s[, c("x", paste0("dx_d", c("msa", "mva", "maa", "mwa")))]
}
\keyword{math}
