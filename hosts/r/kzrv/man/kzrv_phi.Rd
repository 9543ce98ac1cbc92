\name{kzrv_phi}
\alias{kzrv_phi}
\alias{kzrv_bvn}
\alias{kzrv_cdfbvn}
\alias{kzrv_bvnd}
\alias{kzrv_tvnd}
\title{Normal probabilities}
\description{
The standard normal distribution function, bivariate probabilities by two
methods, and the trivariate distribution function, vectorised over every
argument.
}
\usage{
kzrv_phi(z)
kzrv_bvn(h, k, r)
kzrv_cdfbvn(h, k, r)
kzrv_bvnd(h, k, r)
kzrv_tvnd(h1, h2, h3, r21, r31, r32)
}
\arguments{
  \item{z, h, k, h1, h2, h3}{limits.}
  \item{r, r21, r31, r32}{correlations; \code{r21} of \eqn{X_2} and
    \eqn{X_1}, \code{r31} of \eqn{X_3} and \eqn{X_1}, \code{r32} of
    \eqn{X_3} and \eqn{X_2}.}
}
\details{
\code{kzrv_bvn} and \code{kzrv_bvnd} give the upper probability
\eqn{P(X > h, Y > k)} of standard normal \eqn{X}, \eqn{Y} with correlation
\eqn{r}: \code{kzrv_bvn} by the model's five-point method (errors about
\eqn{10^{-8}}), \code{kzrv_bvnd} by the refined model's routine (absolute
error below \eqn{3 \times 10^{-16}}).  \code{kzrv_cdfbvn} is the five-point distribution
function \eqn{P(X \le h, Y \le k)}.  \code{kzrv_tvnd} is
\eqn{P(X_1 < h_1, X_2 < h_2, X_3 < h_3)} (absolute error below
\eqn{3 \times 10^{-16}}; \code{NaN} where the correlations form no
correlation matrix).

The arguments are recycled as in R's arithmetic: the result is as long as
the longest argument, empty if any is empty, with a warning when a length
does not divide the longest, and takes the attributes (names, dimensions)
of the first argument of full length.
}
\value{A numeric vector of probabilities.}
\examples{
kzrv_phi(c(-1, 0, 1))
kzrv_bvnd(0, 0, c(-0.5, 0, 0.5))   # 1/4 + asin(r) / (2 pi)
kzrv_cdfbvn(1, 1, 0.3)
kzrv_tvnd(0, 0, 0, 0.5, 0.5, 0.5)  # 1/4
}
\keyword{distribution}
