# The results of kzrv_solve ("kzrv_solution"), kzrv_equilibria
# ("kzrv_equilibria") and its certified scan ("kzrv_certified") are data
# frames (tibbles for a tibble) with a line above them when printed, a
# summary by status or kind and by validation code, and a plot.

# The table without its result class: a data frame, or the tibble it was.
.plain <- function(x) {
  class(x) <- setdiff(class(x), c("kzrv_solution", "kzrv_equilibria", "kzrv_certified"))
  x
}

.kinds <- function(kind) {
  kind <- kind[!is.na(kind)]
  if (!length(kind)) return("")
  t <- table(kind)
  paste0(" (", paste(t, names(t), collapse = ", "), ")")
}

.counts <- function(status) {
  if (is.null(status) || !length(status)) return("")
  t <- table(factor(status, levels = unique(c(.names()$statuses, status))))
  t <- t[t > 0L]
  paste0(" (", paste(t, names(t), collapse = ", "), ")")
}

.headline <- function(x) {
  if (inherits(x, "kzrv_certified")) {
    sets <- if (is.null(x$row)) NA else length(unique(x$row))
    items <- if (is.null(x$item)) NA else sum(x$item > 0L)
    sprintf("kzrv certified: %s items of %s sets%s", items, sets, .kinds(x$kind))
  } else if (inherits(x, "kzrv_equilibria")) {
    sets <- if (is.null(x$row)) NA else length(unique(x$row))
    roots <- if (is.null(x$root)) NA else sum(x$root > 0L)
    sprintf("kzrv equilibria: %s roots of %s sets%s", roots, sets,
            .counts(x$status[!is.null(x$root) & x$root == 0L]))
  } else {
    sprintf("kzrv solution: %d sets%s", nrow(x), .counts(x$status))
  }
}

format.kzrv_solution <- function(x, ...) format(.plain(x), ...)

format.kzrv_equilibria <- format.kzrv_solution
format.kzrv_certified <- format.kzrv_solution

print.kzrv_solution <- function(x, ...) {
  cat(.headline(x), "\n", sep = "")
  print(.plain(x), ...)
  invisible(x)
}

print.kzrv_equilibria <- print.kzrv_solution
print.kzrv_certified <- print.kzrv_solution

summary.kzrv_solution <- function(object, ...) {
  d <- as.data.frame(object)
  roots <- if (is.null(d$status)) d[0, ] else d[d$status == "root", , drop = FALSE]
  structure(list(headline = .headline(object),
                 status = if (!is.null(d$status)) table(d$status),
                 kind = if (!is.null(d$kind)) table(d$kind),
                 code = if (!is.null(d$code)) .code_counts(d$code),
                 x = if (!is.null(roots$x)) summary(roots$x)),
            class = "summary.kzrv_solution")
}

summary.kzrv_equilibria <- summary.kzrv_solution
summary.kzrv_certified <- summary.kzrv_solution

.code_counts <- function(code) {
  u <- sort(unique(code), decreasing = TRUE)
  data.frame(code = u, meaning = kzrv_meaning(u),
             rows = as.vector(table(factor(code, levels = u))), stringsAsFactors = FALSE)
}

print.summary.kzrv_solution <- function(x, ...) {
  cat(x$headline, "\n", sep = "")
  if (!is.null(x$status)) { cat("\nstatus:\n"); print(x$status, ...) }
  if (!is.null(x$kind)) { cat("\nkind of item:\n"); print(x$kind, ...) }
  if (!is.null(x$code)) { cat("\nvalidation codes:\n"); print(x$code, row.names = FALSE, ...) }
  if (!is.null(x$x)) { cat("\nx* of the roots:\n"); print(x$x, ...) }
  invisible(x)
}

# x* of each set (each root, for a scan) against its row, a symbol and a
# colour a status; sets without an x* (invalid, undefined) are left out
# and counted in the title's line below.
plot.kzrv_solution <- function(x, y, ..., main = .headline(x), xlab = "set (row)",
                               ylab = "equilibrium belief x*", legend = TRUE) {
  d <- as.data.frame(x)
  levels <- intersect(.names()$statuses, unique(d$status))
  at <- match(d$status, levels)
  ok <- is.finite(d$x)
  graphics::plot(d$row[ok], d$x[ok], xlim = range(c(1, d$row)), ylim = c(0, 1),
                 pch = c(19, 17, 15, 4, 1, 8)[at[ok]], col = at[ok], main = main,
                 xlab = xlab, ylab = ylab, ...)
  if (legend && length(levels))
    graphics::legend("topright", levels, pch = c(19, 17, 15, 4, 1, 8)[seq_along(levels)],
                     col = seq_along(levels), bty = "n", cex = 0.8)
  invisible(x)
}

plot.kzrv_equilibria <- plot.kzrv_solution
