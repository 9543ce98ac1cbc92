\name{kzrv_solve}
\alias{kzrv_solve}
\alias{kzrv_thread_count}
\title{Equilibrium belief of each parameter set}
\description{
Validates and solves each parameter set on its own, on several threads:
an invalid set marks only its own row.  The computation is the library's
(\samp{libkzrv}'s \code{kzrv_solve}), and so are the result's columns.
}
\usage{
kzrv_solve(x, tol = 1e-10, method = "refined", select = "lowest", start = NULL,
           sensitivities = FALSE, threads = 0)
kzrv_thread_count(threads = 0)
}
\arguments{
  \item{x}{parameter sets: a data frame or a matrix with one set a row and
    columns named by \code{kzrv_quantities()} in any order (the other
    columns of a data frame are carried to the result; a quantity named
    twice is an error), a matrix with rows so named and one set a column,
    a matrix without names on the dimension of the quantities with 14
    columns (one set a row) or 14 rows (one set a column), or one set as a
    vector of 14, named or in the order of \code{kzrv_quantities()}.
    Names on the dimension of the quantities that name none of them (say
    \code{toupper(kzrv_quantities())}) or a misspelt one are an error that
    names them, as is a data frame column that is a matrix.}
  \item{tol}{the root finder's tolerance, absolute and relative: a finite
    number \eqn{\ge 0}.}
  \item{method}{\code{"refined"} (the library's default): the refined
    bivariate method (about \eqn{10^{-15}}) and a Newton iteration on the
    analytic slope of the residual, safeguarded by the bracket (\code{tol}
    down to about \eqn{10^{-14}} is met); \code{"legacy"}: \samp{lib_kZRV}'s
    solve bit for bit with \code{select = "bracket"} (the five-point
    bivariate method, errors about \eqn{10^{-8}}, and Brent's root finder).}
  \item{select}{which equilibrium of a set with several:
    \code{"lowest"} (the default) or \code{"highest"} on the search
    interval (the first or last root of \code{kzrv_equilibria}: the
    bracket solve's root where the float interval filter proves no root
    beyond it, else found by walking the grid from that end; status
    \code{"unestablished"} where it cannot be proven; about 18 legacy
    bracket solves a set, measured); \code{"follow"}: the equilibrium on
    the branch of \code{start}'s, by continuation along the segment from
    the start set (status \code{"fold"}, with \code{fold_t} and
    \code{fold_x}, where the branch ends on the way); \code{"bracket"}:
    whichever root the bracketing search closes on, at the cost of one
    solve.}
  \item{start}{for \code{select = "follow"}: \code{list(sets, x)}, as many
    start sets as \code{x} (in any of its forms) and their equilibria, the
    previous iterate of an optimiser say.}
  \item{sensitivities}{\code{TRUE} adds the derivatives of \eqn{x^*},
    \eqn{pr(x^*)} and \eqn{pa(x^*)} with respect to each quantity (needs
    \code{method = "refined"}).}
  \item{threads}{the threads to solve on, a whole number \eqn{\ge 0}:
    0 for one per core this process may run on.  The results are the same
    for every number of threads.}
}
\details{
The options are the library's: it refuses those it cannot take, in the
words every surface of the library prints (\code{"tol must be a finite
number >= 0"}, \code{"threads must be >= 0"}, \code{"method must be
legacy or refined"}, \code{"sensitivities need the refined method"}).
The sets are handed to the library a block at a time (65536 sets, or
16384 a thread on more than four threads), so an interrupt is seen between
blocks.  \code{kzrv_thread_count} gives the
number of threads a call with \code{threads} may run on.

The residual \eqn{r(x) = x - P(w_A > a_A \mid A \mbox{ acts})} is searched
for a sign change on \eqn{[0, 1]} by Brent's method.  Where \eqn{r(0)} is
not a number (B never responds at belief 0 and A never acts there) the
search runs on \eqn{[2^{-1022}, 1]}.  A set with a value that is not a
finite number (\code{NA}, \code{NaN}, \code{Inf}) is invalid with code -9.
}
\value{
A data frame of class \code{"kzrv_solution"} (see
\code{\link{print.kzrv_solution}}) with one row a set: the carried columns
of a data frame \code{x}, in their order, then the columns of the
library's solve table, in its order (row names from the sets' names, when
they are unique):
\item{row}{the set's number, counting from 1.}
\item{x}{the equilibrium belief \eqn{x^*}.}
\item{pr}{B's response probability at \eqn{x^*}.}
\item{pa}{the probability that A acts at \eqn{x^*}.}
\item{prior}{\eqn{P(w_A > a_A)}.}
\item{residual}{\eqn{r(x^*)}.}
\item{dr_dx}{\eqn{dr/dx} at \eqn{x^*}, the model's (by the refined
  residual) for either method: \eqn{x^*} is uncertain by about
  \eqn{10^{-16} / |dr/dx|}.}
\item{log_pa, log1m_pa, log_pr, log1m_pr}{\eqn{\log pa}, \eqn{\log(1 - pa)},
  \eqn{\log pr}, \eqn{\log(1 - pr)} at \eqn{x^*}: with the refined method
  accurate also where the probabilities underflow; with the legacy method
  the logarithms of its values.}
\item{status}{\code{"root"}: \eqn{r(x^*)} is 0 to within the root
  finder's tolerance and the residual's own error, \eqn{x^*} is an
  equilibrium; \code{"end"}: no sign change, \eqn{x^*} is the end with the
  smaller \eqn{|r|}; \code{"jump"}: the bracket closed on a jump of
  \eqn{r}, not on a root; \code{"flat"} (refined method only): a root
  where \eqn{dr/dx} is 0 or not a number, so \eqn{x^*} has no derivative;
  \code{"undefined"}: \eqn{r} is not a number anywhere (A never acts);
  \code{"invalid"}: see \code{code}.  \code{\link{kzrv_statuses}()}
  lists them.}
\item{code, meaning}{the validation code and its meaning (see
  \code{\link{kzrv_check}}).}
\item{sign_change}{\code{TRUE} when \eqn{r} has strictly opposite signs
  at the two ends searched.}
\item{nan_at_0}{\code{TRUE} when \eqn{r(0)} is not a number.}
An invalid set has \code{NaN} results.  With \code{sensitivities = TRUE}
the columns \code{dx_d<q>}, \code{dpr_d<q>}, \code{dpa_d<q>} follow for
each quantity \code{q}: the derivatives of \eqn{x^*}, \eqn{pr(x^*)} and
\eqn{pa(x^*)} by the implicit function theorem at a root; at an end (or a
root at an end of the interval) \eqn{x^*} is held fixed; \code{NaN} for a
jump, a flat root or an invalid set.

\code{kzrv_thread_count}: an integer.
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

# Other columns of a data frame are carried, in their place
d$id <- c("first", "second")
kzrv_solve(d)[, c("id", "row", "x", "status")]

# The refined method and the sensitivities of x* to the means
s <- kzrv_solve(sets[1, ], tol = 1e-14, method = "refined", sensitivities = TRUE)
s[, c("x", paste0("dx_d", c("msa", "mva", "maa", "mwa")))]
}
\keyword{math}
