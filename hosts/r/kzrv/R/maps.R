# The map of one set's equilibria in a plane of two quantities, through
# libkzrv's kzrv_map: its fold curves' points, their cusps, the curves and
# the region grid's cells as data frames in the fields of the library's
# map tables (curves and points numbered from 0 there, as on every
# surface), with print, the count at a point, and a plot (base graphics).

# An axis as list(quantity, start, stop): the quantity's number (from 1) and
# its range, or an error that names the argument.
.map_axis <- function(axis, arg) {
  if (!is.list(axis) && !is.vector(axis) || length(axis) != 3L)
    .stop_arg(arg, "must be list(quantity, start, stop), as list(\"mcb\", -1, 3)")
  list(name = as.character(axis[[1L]]), q = .quantity(axis[[1L]]),
       range = c(.single_number(axis[[2L]], paste(arg, "from")),
                 .single_number(axis[[3L]], paste(arg, "to"))))
}

kzrv_map <- function(set, x, y, tol = 1e-12, max_step = 0.02, max_points = 100000,
                     lines = 6, cells = 100, grid = 1000) {
  m <- .one_set(set)
  a <- .map_axis(x, "x")
  b <- .map_axis(y, "y")
  options <- c(.single_number(tol, "tol"), .single_number(max_step, "max_step"),
               .whole_number(max_points, "max_points"), .whole_number(lines, "lines"),
               .whole_number(cells, "cells"), .whole_number(grid, "grid"))
  quantities <- c(a$q, b$q) - 1
  ranges <- c(a$range, b$range)
  problem <- .Call(kzrv_r_map_problem, quantities, ranges, options)
  if (!is.null(problem)) stop(problem, call. = FALSE)
  r <- .Call(kzrv_r_map, m, quantities, ranges, options)
  names(r) <- c("code", "counts", "base", "points", "cusps", "curves", "regions")
  if (r$code == -100L) stop("kzrv_map refused its arguments", call. = FALSE)
  if (r$code < 0L) .stop_arg("set", "is invalid: code ", r$code, ", ", kzrv_meaning(r$code))
  frame <- function(t) as.data.frame(t, stringsAsFactors = FALSE)
  structure(list(points = frame(r$points), cusps = frame(r$cusps), curves = frame(r$curves),
                 regions = frame(r$regions), quantities = c(a$name, b$name),
                 ranges = rbind(a$range, b$range), set_theta = m[c(a$q, b$q)],
                 base = r$base, cells = options[5L]),
            class = "kzrv_map")
}

kzrv_map_count <- function(map, theta1, theta2) {
  if (!inherits(map, "kzrv_map")) .stop_arg("map", "must be what kzrv_map returned")
  .check_real(theta1, "theta1")
  .check_real(theta2, "theta2")
  n <- map$cells
  r <- map$ranges
  u1 <- (theta1 - r[1L, 1L]) / (r[1L, 2L] - r[1L, 1L])
  u2 <- (theta2 - r[2L, 1L]) / (r[2L, 2L] - r[2L, 1L])
  inside <- !is.na(u1) & !is.na(u2) & u1 >= 0 & u1 <= 1 & u2 >= 0 & u2 <= 1 &
    nrow(map$regions) > 0L
  out <- rep(NA_real_, max(length(u1), length(u2)))
  i <- pmin(n - 1, floor(u1 * n))
  j <- pmin(n - 1, floor(u2 * n))
  at <- (j * n + i + 1)[inside]
  out[inside] <- map$regions$count[at]
  out[!is.na(out) & out < 0] <- NA_real_
  out
}

.map_headline <- function(x) {
  n <- function(d, one, more) paste(nrow(d), if (nrow(d) == 1L) one else more)
  sprintf("kzrv map of %s from %s to %s and %s from %s to %s: %s, %s, %s", x$quantities[1L],
          format(x$ranges[1L, 1L]), format(x$ranges[1L, 2L]), x$quantities[2L],
          format(x$ranges[2L, 1L]), format(x$ranges[2L, 2L]),
          n(x$curves, "fold curve", "fold curves"), n(x$cusps, "cusp", "cusps"),
          n(x$points, "point", "points"))
}

print.kzrv_map <- function(x, ...) {
  cat(.map_headline(x), "\n", sep = "")
  if (x$base[3L] < 0) {
    cat(sprintf("the set is invalid at %s = %s, %s = %s: no regions\n", x$quantities[1L],
                format(x$base[1L]), x$quantities[2L], format(x$base[2L])))
  } else if (!nrow(x$curves)) {
    cat(sprintf("no fold in the rectangle: one region, %d equilibri%s\n", as.integer(x$base[3L]),
                if (x$base[3L] == 1) "um" else "a"))
  }
  if (nrow(x$curves)) print(x$curves, row.names = FALSE, ...)
  if (nrow(x$cusps)) { cat("\ncusps:\n"); print(x$cusps, row.names = FALSE, ...) }
  if (nrow(x$regions)) {
    counts <- table(ifelse(x$regions$count < 0, "invalid", x$regions$count))
    cat("\ncells by equilibria:\n")
    print(counts, ...)
  }
  invisible(x)
}

plot.kzrv_map <- function(x, y, ..., main = "Equilibria", xlab = x$quantities[1L],
                          ylab = x$quantities[2L], legend = TRUE) {
  r <- x$ranges
  n <- x$cells
  graphics::plot(NA, xlim = range(r[1L, ]), ylim = range(r[2L, ]), main = main, xlab = xlab,
                 ylab = ylab, xaxs = "i", yaxs = "i", ...)
  labels <- character(0)
  fills <- character(0)
  if (nrow(x$regions)) {
    counts <- matrix(x$regions$count, nrow = n)  # [i, j]: theta1 i, theta2 j
    counts[counts < 0] <- NA
    shown <- sort(unique(as.vector(counts[!is.na(counts)])))
    blues <- c("#f2f2f2", "#c6dbef", "#6baed6", "#2171b5", "#08306b")
    shades <- ifelse(shown %% 2 == 1, blues[pmin(shown %/% 2 + 1, length(blues))], "#fde0c5")
    if (length(shown)) {
      graphics::image(seq(r[1L, 1L], r[1L, 2L], length.out = n + 1),
                      seq(r[2L, 1L], r[2L, 2L], length.out = n + 1),
                      matrix(match(counts, shown), nrow = n), col = shades,
                      breaks = seq_len(length(shown) + 1) - 0.5, add = TRUE, useRaster = TRUE)
    }
    labels <- paste(shown, ifelse(shown == 1, "equilibrium", "equilibria"))
    fills <- shades
  }
  colours <- grDevices::hcl.colors(max(1L, nrow(x$curves)), "Dark 3")
  for (k in seq_len(nrow(x$curves))) {
    p <- x$points[x$points$curve == k - 1L, ]
    graphics::lines(p$theta1, p$theta2, col = colours[k], lwd = 2)
  }
  if (nrow(x$cusps)) graphics::points(x$cusps$theta1, x$cusps$theta2, pch = 4, lwd = 2, cex = 1.4)
  graphics::points(x$set_theta[1L], x$set_theta[2L], pch = 8, col = "firebrick", lwd = 2, cex = 1.4)
  if (legend) {
    curves <- if (nrow(x$curves)) paste("fold curve", seq_len(nrow(x$curves)) - 1L)
    graphics::legend("topright", c(labels, curves, if (nrow(x$cusps)) "cusp", "the set"),
                     fill = c(fills, rep(NA, length(curves) + (nrow(x$cusps) > 0) + 1)),
                     border = c(rep("grey50", length(fills)), rep(NA, length(curves) + (nrow(x$cusps) > 0) + 1)),
                     lty = c(rep(NA, length(fills)), rep(1, length(curves)), rep(NA, (nrow(x$cusps) > 0) + 1)),
                     col = c(rep(NA, length(fills)), colours[seq_along(curves)],
                             if (nrow(x$cusps)) "black", "firebrick"),
                     pch = c(rep(NA, length(fills) + length(curves)), if (nrow(x$cusps)) 4, 8),
                     bty = "n", cex = 0.8)
  }
  invisible(x)
}
