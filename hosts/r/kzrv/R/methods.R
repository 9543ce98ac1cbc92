# The results of kzrv_solve ("kzrv_solution") and kzrv_equilibria
# ("kzrv_equilibria") are data frames with a line above them when printed
# and a summary by status.

.counts <- function(status) {
  if (is.null(status) || !length(status)) return("")
  t <- table(factor(status, levels = unique(c(.names()$statuses, status))))
  t <- t[t > 0L]
  paste0(" (", paste(t, names(t), collapse = ", "), ")")
}

.headline <- function(x) {
  if (inherits(x, "kzrv_equilibria")) {
    sets <- if (is.null(x$row)) NA else length(unique(x$row))
    roots <- if (is.null(x$root)) NA else sum(x$root > 0L)
    sprintf("kzrv equilibria: %s roots of %s sets%s", roots, sets,
            .counts(x$status[!is.null(x$root) & x$root == 0L]))
  } else {
    sprintf("kzrv solution: %d sets%s", nrow(x), .counts(x$status))
  }
}

format.kzrv_solution <- function(x, ...) format(as.data.frame(x), ...)

format.kzrv_equilibria <- format.kzrv_solution

print.kzrv_solution <- function(x, ...) {
  cat(.headline(x), "\n", sep = "")
  print(as.data.frame(x), ...)
  invisible(x)
}

print.kzrv_equilibria <- print.kzrv_solution

summary.kzrv_solution <- function(object, ...) {
  d <- as.data.frame(object)
  roots <- if (is.null(d$status)) d[0, ] else d[d$status == "root", , drop = FALSE]
  structure(list(headline = .headline(object),
                 status = if (!is.null(d$status)) table(d$status),
                 code = if (!is.null(d$code)) .code_counts(d$code),
                 x = if (!is.null(roots$x)) summary(roots$x)),
            class = "summary.kzrv_solution")
}

summary.kzrv_equilibria <- summary.kzrv_solution

.code_counts <- function(code) {
  u <- sort(unique(code), decreasing = TRUE)
  data.frame(code = u, meaning = kzrv_meaning(u),
             rows = as.vector(table(factor(code, levels = u))), stringsAsFactors = FALSE)
}

print.summary.kzrv_solution <- function(x, ...) {
  cat(x$headline, "\n", sep = "")
  if (!is.null(x$status)) { cat("\nstatus:\n"); print(x$status, ...) }
  if (!is.null(x$code)) { cat("\nvalidation codes:\n"); print(x$code, row.names = FALSE, ...) }
  if (!is.null(x$x)) { cat("\nx* of the roots:\n"); print(x$x, ...) }
  invisible(x)
}
