# The residual curve of one set over beliefs by the method of its scan,
# with the equilibria of that scan, and its plots: base graphics, and
# ggplot2's autoplot where ggplot2 is installed.

kzrv_curve <- function(set, points = 201, tol = 1e-10, grid = 1000, method = "legacy") {
  points <- .check_count(points, "points", min = 2)
  m <- .one_set(set)
  # The residual of an invalid set means nothing: refused, as on every surface.
  code <- kzrv_check(m)
  if (code < 0L) .stop_arg("set", "is invalid: code ", code, ", ", kzrv_meaning(code))
  # i / (points - 1), each correctly rounded, as on every surface.
  x <- (seq_len(points) - 1) / (points - 1)
  curve <- kzrv_residual(x, m, method = method)
  eq <- kzrv_equilibria(m, tol = tol, grid = grid, method = method)
  structure(list(curve = curve, equilibria = eq, method = method), class = "kzrv_curve")
}

# The roots of the scan (a set without roots has one row, root 0).
.curve_roots <- function(x) {
  e <- x$equilibria
  e[e$root > 0L, , drop = FALSE]
}

print.kzrv_curve <- function(x, ...) {
  cat("residual curve at", nrow(x$curve), "beliefs;", nrow(.curve_roots(x)), "equilibria\n")
  print(as.data.frame(x$equilibria), ...)
  invisible(x)
}

as.data.frame.kzrv_curve <- function(x, row.names = NULL, optional = FALSE, ...) {
  d <- x$curve
  if (!is.null(row.names)) row.names(d) <- row.names
  d
}

plot.kzrv_curve <- function(x, y, ..., main = "Residual over beliefs",
                            xlab = "belief x", ylab = "r(x) = x - posterior") {
  cv <- x$curve
  ok <- is.finite(cv$residual)
  graphics::plot(cv$x[ok], cv$residual[ok], type = "l", xlim = c(0, 1),
                 main = main, xlab = xlab, ylab = ylab, ...)
  graphics::abline(h = 0, col = "grey60", lty = 2)
  e <- .curve_roots(x)
  boxes <- NULL
  if (nrow(e)) {
    graphics::points(e$x, e$residual, pch = 19, col = "firebrick")
    boxes <- .labels(e$x, e$residual, sprintf("%.4f", e$x), cex = 0.8)
    graphics::text(boxes$left, boxes$bottom, boxes$label, adj = c(0, 0), cex = 0.8,
                   col = "firebrick")
  }
  invisible(structure(x, labels = boxes))
}

# The boxes of labels of the points (x, y) in user coordinates, left to
# right, each just above and right of its point and raised above the boxes
# it would meet: a label never covers another.
.labels <- function(x, y, label, cex) {
  w <- graphics::strwidth(label, cex = cex)
  h <- graphics::strheight(label, cex = cex)
  gap_x <- graphics::strwidth("m", cex = cex) / 3
  gap_y <- max(h) / 2
  o <- order(x)
  left <- bottom <- numeric(length(x))
  for (k in seq_along(o)) {
    i <- o[k]
    left[i] <- x[i] + gap_x
    bottom[i] <- y[i] + gap_y
    before <- o[seq_len(k - 1L)]
    repeat {
      meets <- before[left[before] < left[i] + w[i] & left[i] < left[before] + w[before] &
                        bottom[before] < bottom[i] + h[i] & bottom[i] < bottom[before] + h[before]]
      if (!length(meets)) break
      bottom[i] <- max(bottom[meets] + h[meets]) + gap_y / 2
    }
  }
  data.frame(label = label, left = left, right = left + w, bottom = bottom, top = bottom + h,
             stringsAsFactors = FALSE)
}

# Registered for ggplot2's generic when ggplot2 is loaded (NAMESPACE).
autoplot.kzrv_curve <- function(object, ..., main = "Residual over beliefs",
                                xlab = "belief x", ylab = "r(x) = x - posterior") {
  cv <- object$curve
  cv <- cv[is.finite(cv$residual), , drop = FALSE]
  e <- as.data.frame(.curve_roots(object))
  at <- function(x, y) do.call(ggplot2::aes, list(x = as.name(x), y = as.name(y)))
  ggplot2::ggplot(cv, at("x", "residual")) +
    ggplot2::geom_hline(yintercept = 0, colour = "grey60", linetype = 2) +
    ggplot2::geom_line() +
    ggplot2::geom_point(data = e, colour = "firebrick", size = 2) +
    ggplot2::coord_cartesian(xlim = c(0, 1)) +
    ggplot2::labs(title = main, x = xlab, y = ylab)
}
