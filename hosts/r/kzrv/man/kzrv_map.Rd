\name{kzrv_map}
\alias{kzrv_map}
\alias{kzrv_map_count}
\alias{print.kzrv_map}
\alias{plot.kzrv_map}
\title{A map of equilibria in a plane of two quantities}
\description{
The fold curves of one parameter set in the plane of two of its quantities
(where two equilibria merge: \eqn{r = dr/dx = 0}), the cusps on them
(where a curve turns back: \eqn{d^2r/dx^2 = 0}{d2r/dx2 = 0} as well), and a grid of
cells over the rectangle, each with its number of equilibria, read from
the curves (crossing one changes the number by two) from one scan at a base
cell.  The curves are followed by pseudo-arclength continuation from the
folds of the branches along the rectangle's edges and along \code{lines}
interior lines of each direction, so closed curves inside the rectangle are
found.  This is libkzrv's \code{kzrv_map}: the tables and their words are
the library's.  \code{kzrv_map_count} reads the number of equilibria at
points from the grid; \code{plot} draws the regions shaded by their number,
each fold curve in its own colour, the cusps and the set itself.
}
\usage{
kzrv_map(set, x, y, tol = 1e-12, max_step = 0.02, max_points = 100000,
         lines = 6, cells = 100, grid = 1000)
kzrv_map_count(map, theta1, theta2)
\method{print}{kzrv_map}(x, ...)
\method{plot}{kzrv_map}(x, y, ..., main = "Equilibria", xlab = x$quantities[1L],
     ylab = x$quantities[2L], legend = TRUE)
}
\arguments{
  \item{set}{one parameter set, as for \code{\link{kzrv_solve}}; its values
    of the two quantities are replaced across the plane.}
  \item{x, y}{for \code{kzrv_map}: the quantity across the map
    (\code{theta1}) and the one up (\code{theta2}), each as
    \code{list(name, from, to)}, e.g. \code{list("mcb", -1, 3)}.  For
    \code{print} and \code{plot}, \code{x} is a \code{kzrv_map} and
    \code{y} is unused.}
  \item{tol}{the Newton tolerance of each fold point in the unit square and
    \eqn{x} (\eqn{10^{-14}} to \eqn{10^{-6}}).}
  \item{max_step}{the longest continuation step there, in (0, 0.25].}
  \item{max_points}{the points of all curves together (1 to \eqn{10^7}).}
  \item{lines}{interior lines of each direction searched for folds (0 to 64).}
  \item{cells}{cells of the region grid along each axis (1 to 4000).}
  \item{grid}{intervals of the line searches' scans over the beliefs, \eqn{\ge 1}.}
  \item{map}{a \code{kzrv_map}.}
  \item{theta1, theta2}{values of the two quantities (recycled).}
  \item{...}{graphical parameters for \code{\link[graphics]{plot}}, or
    arguments for \code{print}.}
  \item{main, xlab, ylab}{title and axis labels.}
  \item{legend}{whether to draw a legend.}
}
\details{
A curve's \code{first_end} and \code{last_end} say how it ends:
\code{left_rectangle}, \code{closed} (both, for a closed curve),
\code{left_valid_region} (the set is invalid beyond it),
\code{left_unit_interval}, \code{budget} or \code{stalled};
\code{found} is \code{edge} or \code{interior_line}.  Curves, and each
curve's \code{first_point}, are numbered from 0, as in the library's tables
on every surface.  Cells where the set is invalid count \code{-1}.  The
library checks the quantities, ranges and options; one it refuses is an
error in its words (\code{"the two quantities must differ"},
\code{"cells must be in 1..4000"}).  A set that is invalid itself is an
error with its validation code; one invalid at the base cell gives a map
without regions.  A set without a fold in the rectangle has one region,
and \code{print} says so.
}
\value{
\code{kzrv_map}: a list of class \code{kzrv_map} with the data frames
\item{points}{the fold curves' points, each curve's consecutive:
  \code{curve}, \code{theta1}, \code{theta2}, \code{x},
  \code{dr_dtheta1}, \code{dr_dtheta2} (the curve's normal) and
  \code{d2r_dx2}.}
\item{cusps}{\code{curve}, \code{theta1}, \code{theta2}, \code{x}.}
\item{curves}{\code{curve}, \code{first_end}, \code{last_end},
  \code{found}, \code{seed_theta1}, \code{seed_theta2} (the fold it was
  started from), \code{first_point}, \code{points}.}
\item{regions}{the cells, \code{theta1} fastest: \code{theta1},
  \code{theta2} (the centre) and \code{count}.}
and \code{quantities}, \code{ranges} (a 2 x 2 matrix, a row an axis),
\code{set_theta} (the set's own values of the two), \code{base}
(\code{theta1}, \code{theta2} and the scan's count at the base cell,
\code{-1} where the set is invalid) and \code{cells}.
\code{kzrv_map_count}: the number of equilibria at each point, \code{NA}
outside the rectangle or where the set is invalid.  \code{print} and
\code{plot} return \code{x} invisibly.
}
\seealso{\code{\link{kzrv_branches}} for one quantity.}
\examples{
three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
m <- kzrv_map(three, list("mcb", -1, 3), list("mvb", -2, 3), cells = 50)
m
kzrv_map_count(m, c(-0.5, 1.5), c(-1.5, 2.5))
plot(m)
# In (maa, mcb) a closed fold curve with two cusps.
plot(kzrv_map(three, list("maa", -3, 3), list("mcb", -3, 3), cells = 50))
}
\keyword{hplot}
