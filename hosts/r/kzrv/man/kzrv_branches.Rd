\name{kzrv_branches}
\alias{kzrv_branches}
\alias{print.kzrv_branches}
\alias{summary.kzrv_branches}
\alias{print.summary.kzrv_branches}
\alias{plot.kzrv_branches}
\alias{autoplot.kzrv_branches}
\title{Branches of equilibria as one quantity moves}
\description{
Every equilibrium \eqn{x^*} of one parameter set as one of its quantities
moves from \code{start} to \code{stop}, the others fixed: the equilibria of
the refined method at \code{start}, each followed by pseudo-arclength
continuation of \eqn{r(x; \theta) = 0}{r(x; theta) = 0} through every fold (where two
equilibria merge and \eqn{dr/dx = 0}), and the equilibria of scans inside
the range and at \code{stop} that no branch passed.  This is libkzrv's
\code{kzrv_branches}: the points, folds, branches, statuses and
stabilities are the library's.  \code{plot} draws \eqn{x^*} over the
quantity, stable parts solid, unstable ones dashed, folds marked;
\code{autoplot} (where \pkg{ggplot2} is installed) the same as a ggplot.
}
\usage{
kzrv_branches(set, quantity, start, stop, tol = 1e-12, max_step = 0.01,
              max_points = 100000, grid = 1000, scans = 8)
\method{print}{kzrv_branches}(x, ...)
\method{summary}{kzrv_branches}(object, ...)
\method{plot}{kzrv_branches}(x, y, ..., main = "Equilibria", xlab = x$quantity,
     ylab = "equilibrium belief x*", col = "black", fold_col = "firebrick",
     legend = TRUE)
\method{autoplot}{kzrv_branches}(object, ..., main = "Equilibria",
     xlab = object$quantity, ylab = "equilibrium belief x*")
}
\arguments{
  \item{set}{one parameter set, as for \code{\link{kzrv_solve}}; its value
    of \code{quantity} is replaced by the moving one (it may be \code{NA}).}
  \item{quantity}{the name of the quantity that moves, one of
    \code{\link{kzrv_quantities}()}.}
  \item{start, stop}{the range of the quantity, \code{start != stop} (either
    way round).}
  \item{tol}{each point's distance to the curve \eqn{r = 0} in the plane of
    \eqn{u = (\theta - start) / (stop - start)}{u = (theta - start) / (stop - start)} and \eqn{x}, and the folds'
    tolerance (from \eqn{10^{-14}} to \eqn{10^{-3}}).}
  \item{max_step}{the longest step in that plane, in (0, 1].}
  \item{max_points}{the steps of all branches together, \eqn{\ge 1}.}
  \item{grid}{intervals of each scan over beliefs 0 to 1, \eqn{\ge 1}.}
  \item{scans}{the scans inside the range, at \eqn{u = k / (scans + 1)},
    0 to 64.}
  \item{x, object}{a \code{kzrv_branches}.}
  \item{y}{unused.}
  \item{...}{graphical parameters for \code{\link[graphics]{plot}}, or
    arguments for \code{print}.}
  \item{main, xlab, ylab}{title and axis labels.}
  \item{col, fold_col}{the colours of the branches and of the folds.}
  \item{legend}{whether to draw a legend.}
}
\details{
A branch is a piece of a curve of equilibria on which \eqn{x^*} is a
function of the quantity: it ends at a fold, where the next one goes on, or
where its curve ends.  Its \code{status} says how: \code{complete}
(reached \code{stop}), \code{reached_start} (reached \code{start}),
\code{fold}, \code{closed} (its curve closed on itself),
\code{left_valid_region} (the set is invalid beyond its last value of the
quantity), \code{left_unit_interval} (\eqn{x^*} left [0, 1]),
\code{budget} (\code{max_points} were spent), \code{fold_unresolved},
\code{stalled} (a jump of \eqn{r}, or \eqn{r} not a number).  \code{found}
says which scan found it: \code{start_scan}, \code{interior_scan},
\code{end_scan}.  A point is stable when \eqn{|1 - dr/dx| < 1}, where the
belief iteration \eqn{x \leftarrow posterior(x)}{x <- posterior(x)} converges near it; a fold
is the last point of one branch and the first of the next.

The library checks the options and the range; one it refuses is an error
in its words (\code{"max_step must be in (0, 1]"}).  A set that is invalid at \code{start} is an error with its
validation code and the code's meaning (\code{\link{kzrv_codes}}).
}
\value{
\code{kzrv_branches}: a list of class \code{kzrv_branches} with the data
frames
\item{points}{the points in the order of travel, each branch's
  consecutive: the quantity (a column under its name), \code{x},
  \code{pr}, \code{pa} and \code{dr_dx} at \eqn{x^*}, \code{branch},
  \code{stable} (logical).}
\item{folds}{the quantity and \code{x} of each fold, \code{branch} (the
  branch that ends there) and \code{next_branch} (the one that goes on).}
\item{branches}{\code{branch} (numbered from 0, as the library and
  every surface number them), \code{status},
  \code{found}, \code{<quantity>_first} (at its first point),
  \code{<quantity>_end} (where it ended: its last point, the last valid
  value, or where \eqn{x^*} left [0, 1]), \code{first_point} (the
  position of its first point in \code{points}, from 0), \code{points},
  \code{previous} (the branch it continues through a fold, -1 for none).}
and \code{quantity}, \code{start}, \code{stop}, \code{set}, and \code{start_found}
(\code{FALSE} when \code{start} has no equilibrium; the branches of the
other scans are still given).  \code{print} and \code{plot} return
\code{x} invisibly; \code{summary} gives the statuses and each branch's
stable and unstable points and range of \eqn{x^*}; \code{autoplot} a
ggplot.
}
\seealso{\code{\link{kzrv_equilibria}} for the equilibria of a batch of sets.}
\examples{
three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
b <- kzrv_branches(three, "mcb", -1, 1)
b
summary(b)
head(b$points)
plot(b)
if (requireNamespace("ggplot2", quietly = TRUE)) ggplot2::autoplot(b)
# Beyond svwb = -1 the set is invalid: the branches end there.
kzrv_branches(three, "svwb", -0.98, -1.2)$branches
}
\keyword{hplot}
