# The residual curve of one set over beliefs, with its equilibria, and its
# plot in base graphics.

kzrv_curve <- function(set, points = 201, tol = 1e-10, grid = 1000) {
  points <- .check_count(points, "points", min = 2)
  m <- .one_set(set)
  x <- seq(0, 1, length.out = points)
  curve <- kzrv_residual(x, m)
  eq <- kzrv_equilibria(m, tol = tol, grid = grid)
  structure(list(curve = curve, equilibria = eq), class = "kzrv_curve")
}

print.kzrv_curve <- function(x, ...) {
  cat("residual curve at", nrow(x$curve), "beliefs;", nrow(x$equilibria), "equilibria\n")
  print(x$equilibria, ...)
  invisible(x)
}

plot.kzrv_curve <- function(x, y, ..., main = "Residual over beliefs",
                            xlab = "belief x", ylab = "r(x) = x - posterior") {
  cv <- x$curve
  ok <- is.finite(cv$residual)
  graphics::plot(cv$x[ok], cv$residual[ok], type = "l", xlim = c(0, 1),
                 main = main, xlab = xlab, ylab = ylab, ...)
  graphics::abline(h = 0, col = "grey60", lty = 2)
  e <- x$equilibria
  if (nrow(e)) {
    graphics::points(e$x, e$residual, pch = 19, col = "firebrick")
    graphics::text(e$x, e$residual, sprintf("%.4f", e$x), pos = 3, cex = 0.8, col = "firebrick")
  }
  invisible(x)
}
