\name{kzrv_check}
\alias{kzrv_check}
\alias{kzrv_codes}
\alias{kzrv_meaning}
\alias{kzrv_quantities}
\alias{kzrv_statuses}
\title{Validation of parameter sets; codes and quantity names}
\description{
\code{kzrv_check} gives the validation code of each set,
\code{kzrv_meaning} the meaning of codes, \code{kzrv_codes} the table of
every code, \code{kzrv_statuses} the statuses of a solve with what each
says, and \code{kzrv_quantities} the names of the 14 quantities in their
standard order: the library's words, which every surface prints.
}
\usage{
kzrv_check(x)
kzrv_meaning(code)
kzrv_codes()
kzrv_quantities()
kzrv_statuses()
}
\arguments{
  \item{x}{parameter sets, as for \code{\link{kzrv_solve}}.}
  \item{code}{validation codes.}
}
\details{
The code is 1 for an admissible set.  A value that is not a finite number
gives -9; otherwise the variances, then the correlations of party A and
party B, then the eigenvalues of party A's covariance matrix are tested,
and the first test that fails gives its negative code.
}
\value{
\code{kzrv_check}: an integer vector, one code a set.
\code{kzrv_meaning}: a character vector (\code{"unknown code"} for a code
that is none).  \code{kzrv_codes}: a data frame with columns \code{code}
and \code{meaning}.  \code{kzrv_statuses}: a data frame with columns
\code{status} and \code{description}.  \code{kzrv_quantities}: a
character vector of 14.
}
\examples{
kzrv_quantities()
kzrv_codes()
kzrv_statuses()
set <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0)
kzrv_meaning(kzrv_check(set))
kzrv_check(rep(NA_real_, 14))
}
\keyword{math}
