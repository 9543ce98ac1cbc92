# Derivatives of the solve for estimation: the vector-Jacobian product of
# libkzrv (kzrv_solve_vjp), the Jacobians of a solve with sensitivities,
# and a log-likelihood whose quantities are linear in covariates, with its
# gradient for optim(gr = ) and its scores for maxLik.

.outputs <- c("x", "pr", "pa")

.derivative_names <- function() {
  if (is.null(.cache$derivatives)) .cache$derivatives <- .Call(kzrv_r_derivative_names)
  .cache$derivatives
}

# The results and info of a solution as the library laid them out.
.solution_rows <- function(solution, n) {
  if (!inherits(solution, "kzrv_solution") || nrow(solution) != n)
    .stop_arg("solution", "must be the kzrv_solve() result of these ", n, " sets")
  status <- match(solution$status, .names()$statuses) - 1L
  status[is.na(status)] <- -1L
  list(as.double(rbind(solution$x, solution$pr, solution$pa, solution$prior, solution$residual,
                       solution$dr_dx, solution$log_pa, solution$log1m_pa, solution$log_pr,
                       solution$log1m_pr)),
       as.integer(rbind(solution$code, status, solution$sign_change, solution$nan_at_0)))
}

.cotangent <- function(value, arg, n) {
  if (is.null(value)) return(rep(0, n))
  if (!is.numeric(value) || !(length(value) %in% c(1L, n)))
    .stop_arg(arg, "must be a number or ", n, " numbers")
  rep_len(as.double(value), n)
}

kzrv_vjp <- function(x, cx = NULL, cpr = NULL, cpa = NULL, solution = NULL, tol = 1e-10,
                     threads = 0) {
  o <- .options(tol, threads, "refined", 1000, TRUE)
  m <- .sets(x)
  n <- .set_count(m)
  given <- list(cx, cpr, cpa)
  k <- max(c(0L, which(!vapply(given, is.null, logical(1)))))
  if (k == 0L) .stop_arg("cx", "cpr or cpa must be given")
  cot <- do.call(rbind, lapply(seq_len(k), function(i)
    .cotangent(given[[i]], c("cx", "cpr", "cpa")[i], n)))
  rows <- if (is.null(solution)) NULL else .solution_rows(solution, n)
  got <- .Call(kzrv_r_vjp, m, o$values, rows, as.double(cot))
  g <- got[[1L]]
  colnames(g) <- kzrv_quantities()
  set_names <- attr(m, "set_names")
  if (.named(set_names)) rownames(g) <- set_names
  list(gradient = g, derivative = .derivative_names()[got[[2L]] + 1L])
}

kzrv_jacobian <- function(x, output = c("x", "pr", "pa"), tol = 1e-10, threads = 0) {
  if (!is.character(output) || !length(output) || !all(output %in% .outputs))
    .stop_arg("output", "must name outputs among \"x\", \"pr\", \"pa\"")
  s <- if (inherits(x, "kzrv_solution")) x
       else kzrv_solve(x, tol = tol, method = "refined", sensitivities = TRUE, threads = threads)
  if (is.null(s[["dx_dmsa"]]))
    .stop_arg("x", "is a solution without sensitivities: solve with method = \"refined\", ",
              "sensitivities = TRUE")
  q <- kzrv_quantities()
  one <- function(o) {
    matrix(unlist(s[paste0("d", o, "_d", q)], use.names = FALSE), ncol = 14L,
           dimnames = list(if (.row_names_info(s) > 0L) rownames(s), q))
  }
  if (length(output) == 1L) return(one(output))
  stats::setNames(lapply(output, one), output)
}

kzrv_likelihood <- function(base, terms, loglik, tol = 1e-12, threads = 0) {
  q <- kzrv_quantities()
  base <- .set_matrix(.sets(base, "base"))
  if (ncol(base) != 1L) .stop_arg("base", "must be one parameter set")
  if (!is.list(terms) || is.null(names(terms)) || !all(names(terms) %in% q) ||
      anyDuplicated(names(terms)))
    .stop_arg("terms", "must be a list of model matrices named by quantities")
  terms <- lapply(terms, as.matrix)
  n <- unique(vapply(terms, nrow, integer(1)))
  if (length(n) != 1L) .stop_arg("terms", "must have one number of rows")
  at <- match(names(terms), q)
  widths <- vapply(terms, ncol, integer(1))
  which <- rep(seq_along(terms), widths)
  coef_names <- unlist(lapply(names(terms), function(t) {
    cn <- colnames(terms[[t]])
    paste0(t, ":", if (is.null(cn)) seq_len(ncol(terms[[t]])) else cn)
  }))
  sets <- function(beta) {
    if (!is.numeric(beta) || length(beta) != length(which))
      .stop_arg("beta", "must have ", length(which), " coefficients (", paste(coef_names, collapse = ", "), ")")
    p <- matrix(base, nrow = n, ncol = 14L, byrow = TRUE, dimnames = list(NULL, q))
    for (t in seq_along(terms)) p[, at[t]] <- terms[[t]] %*% beta[which == t]
    p
  }
  last <- new.env(parent = emptyenv())
  evaluate <- function(beta) {
    if (!identical(last$beta, beta)) {
      p <- sets(beta)
      s <- kzrv_solve(p, tol = tol, method = "refined", threads = threads)
      l <- loglik(s$pr, s$pa)
      g <- kzrv_vjp(p, cx = l$x, cpr = l$pr, cpa = l$pa, solution = s, threads = threads)
      scores <- do.call(cbind, lapply(seq_along(terms), function(t)
        g$gradient[, at[t]] * terms[[t]]))
      colnames(scores) <- coef_names
      last$beta <- beta
      last$value <- l$value
      last$scores <- scores
    }
    last
  }
  list(fn = function(beta) sum(evaluate(beta)$value),
       gr = function(beta) colSums(evaluate(beta)$scores),
       scores = function(beta) evaluate(beta)$scores,
       sets = sets,
       coefficients = coef_names)
}
