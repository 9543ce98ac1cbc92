# Every equilibrium of one set as one of its quantities moves over a
# range, through libkzrv's kzrv_branches: its points, folds and branches
# as data frames, with print, summary and the plots of x* over the
# quantity (base graphics; ggplot2's autoplot where ggplot2 is installed).
# The tables are the library's on every surface: branches numbered from 0,
# previous -1 for none, first_point the position of a branch's first point
# in the points (from 0).

# The number (from 1) of the quantity named, or an error that names it.
.quantity <- function(quantity) {
  q <- kzrv_quantities()
  listed <- paste0("; the quantities are ", paste(q, collapse = ", "))
  if (!is.character(quantity) || length(quantity) != 1L)
    .stop_arg("quantity", "must be a single string naming a quantity", listed)
  at <- match(quantity, q)
  if (is.na(at)) .stop_arg("quantity", "\"", quantity, "\" names no quantity", listed)
  at
}

# The call for the set m; the quantity, range and options the library
# refuses stop it first, in the library's words.
.branches_call <- function(m, q, range, options, room = c(4096, 16, 16)) {
  problem <- .Call(kzrv_r_branch_problem, q - 1L, range, options)
  if (!is.null(problem)) stop(problem, call. = FALSE)
  r <- .Call(kzrv_r_branches, m, q - 1L, range, options, room)
  names(r) <- c("code", "counts", "points", "folds", "branches")
  if (r$code == -100L) stop("kzrv_branches refused its arguments", call. = FALSE)
  r
}

kzrv_branches <- function(set, quantity, start, stop, tol = 1e-12, max_step = 0.01,
                          max_points = 100000, grid = 1000, scans = 8) {
  m <- .one_set(set)
  q <- .quantity(quantity)
  range <- c(.single_number(start, "start"), .single_number(stop, "stop"))
  options <- c(.single_number(tol, "tol"), .single_number(max_step, "max_step"),
               .whole_number(max_points, "max_points"), .whole_number(grid, "grid"),
               .whole_number(scans, "scans"))
  r <- .branches_call(m, q, range, options)
  name <- kzrv_quantities()[q]
  if (r$code < 0L)
    .stop_arg("set", "is invalid at ", name, " = ", format(range[1L], digits = 15L), ": code ",
              r$code, ", ", kzrv_meaning(r$code))
  .branches_result(r, name, range, m)
}

.branches_result <- function(r, name, range, set) {
  # The schema's columns, theta named after the quantity (mcb, mcb_first).
  frame <- function(t) {
    d <- as.data.frame(t, stringsAsFactors = FALSE)
    names(d) <- sub("^theta", name, names(d))
    d
  }
  structure(list(points = frame(r$points), folds = frame(r$folds), branches = frame(r$branches),
                 quantity = name, start = range[1L], stop = range[2L],
                 start_found = r$code == 0L, set = set),
            class = "kzrv_branches")
}

.branches_headline <- function(x) {
  n <- function(d, one, more) paste(nrow(d), if (nrow(d) == 1L) one else more)
  sprintf("kzrv branches of %s from %s to %s: %s, %s, %s%s", x$quantity, format(x$start),
          format(x$stop), n(x$branches, "branch", "branches"), n(x$folds, "fold", "folds"),
          n(x$points, "point", "points"),
          if (x$start_found) "" else sprintf(" (no equilibrium at %s = %s)", x$quantity,
                                             format(x$start)))
}

print.kzrv_branches <- function(x, ...) {
  cat(.branches_headline(x), "\n", sep = "")
  if (nrow(x$branches)) print(x$branches, row.names = FALSE, ...)
  if (nrow(x$folds)) { cat("\nfolds:\n"); print(x$folds, row.names = FALSE, ...) }
  invisible(x)
}

summary.kzrv_branches <- function(object, ...) {
  p <- object$points
  x <- if (nrow(p)) {
    do.call(rbind, lapply(split(p, factor(p$branch, levels = object$branches$branch)), function(b)
      data.frame(stable = sum(b$stable), unstable = sum(!b$stable),
                 x_min = if (nrow(b)) min(b$x) else NA_real_,
                 x_max = if (nrow(b)) max(b$x) else NA_real_)))
  }
  structure(list(headline = .branches_headline(object),
                 status = table(object$branches$status),
                 branches = if (!is.null(x)) cbind(object$branches[c("branch", "status")], x),
                 folds = object$folds),
            class = "summary.kzrv_branches")
}

print.summary.kzrv_branches <- function(x, ...) {
  cat(x$headline, "\n", sep = "")
  if (length(x$status)) { cat("\nstatus:\n"); print(x$status, ...) }
  if (!is.null(x$branches)) {
    cat("\npoints by stability and the range of x* of each branch:\n")
    print(x$branches, row.names = FALSE, ...)
  }
  if (nrow(x$folds)) { cat("\nfolds:\n"); print(x$folds, row.names = FALSE, ...) }
  invisible(x)
}

# The points as runs of one stability within a branch, each run sharing
# its last point with the next so that the lines join: columns theta, x,
# stable, run.
.branch_runs <- function(x) {
  p <- x$points
  if (!nrow(p)) return(data.frame(theta = numeric(0), x = numeric(0), stable = logical(0),
                                  run = integer(0)))
  change <- c(TRUE, p$branch[-1L] != p$branch[-nrow(p)] | p$stable[-1L] != p$stable[-nrow(p)])
  run <- cumsum(change)
  rows <- lapply(split(seq_len(nrow(p)), run), function(i) {
    last <- i[length(i)]
    joined <- last < nrow(p) && p$branch[last + 1L] == p$branch[last]
    c(i, if (joined) last + 1L)
  })
  i <- unlist(rows, use.names = FALSE)
  data.frame(theta = p[[1L]][i], x = p$x[i], stable = rep(p$stable[vapply(rows, `[`, 1L, 1L)],
                                                        lengths(rows)),
             run = rep(seq_along(rows), lengths(rows)))
}

plot.kzrv_branches <- function(x, y, ..., main = "Equilibria", xlab = x$quantity,
                               ylab = "equilibrium belief x*", col = "black",
                               fold_col = "firebrick", legend = TRUE) {
  runs <- .branch_runs(x)
  ys <- c(runs$x, x$folds$x)
  graphics::plot(NA, xlim = range(x$start, x$stop), ylim = if (length(ys)) range(ys) else c(0, 1),
                 main = main, xlab = xlab, ylab = ylab, ...)
  for (r in split(runs, runs$run))
    graphics::lines(r$theta, r$x, col = col, lty = if (r$stable[1L]) 1 else 2)
  if (nrow(x$folds))
    graphics::points(x$folds[[1L]], x$folds$x, pch = 19, col = fold_col)
  if (legend)
    graphics::legend("topright", c("stable", "unstable", "fold"), lty = c(1, 2, NA),
                     pch = c(NA, NA, 19), col = c(col, col, fold_col), bty = "n", cex = 0.8)
  invisible(x)
}

# Registered for ggplot2's generic when ggplot2 is loaded (NAMESPACE).
autoplot.kzrv_branches <- function(object, ..., main = "Equilibria", xlab = object$quantity,
                                   ylab = "equilibrium belief x*") {
  runs <- .branch_runs(object)
  runs$stability <- factor(ifelse(runs$stable, "stable", "unstable"), c("stable", "unstable"))
  folds <- data.frame(theta = object$folds[[1L]], x = object$folds$x)
  at <- function(...) do.call(ggplot2::aes, lapply(list(...), as.name))
  ggplot2::ggplot(runs, at(x = "theta", y = "x")) +
    ggplot2::geom_path(at(group = "run", linetype = "stability")) +
    ggplot2::geom_point(data = folds, colour = "firebrick", size = 2) +
    ggplot2::scale_linetype_manual(values = c(stable = "solid", unstable = "dashed"), drop = FALSE) +
    ggplot2::coord_cartesian(xlim = range(object$start, object$stop)) +
    ggplot2::labs(title = main, x = xlab, y = ylab, linetype = NULL)
}
