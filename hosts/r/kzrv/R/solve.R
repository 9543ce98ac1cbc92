# Solving sets and scanning them for every equilibrium through libkzrv:
# each set on its own (an invalid set marks its own rows only), on the
# library's threads, the results as the library's schema lays them out.

# The result as a data frame: the carried columns of the input, then the
# schema's columns.  `row` numbers the set of each result row; names are
# the sets' names (made unique when a set has several rows).
.result <- function(columns, sets, class) {
  carried <- attr(sets, "carried")
  clash <- intersect(names(carried), names(columns))
  if (length(clash))
    .stop_arg("x", "has columns named ", paste(clash, collapse = ", "),
              " beside its quantities, which the results would repeat")
  row <- columns$row
  n <- length(row)
  set_names <- attr(sets, "set_names")
  one_a_set <- n == .set_count(sets) && identical(as.double(row), as.double(seq_len(n)))
  if (!is.null(carried)) {
    if (!one_a_set) carried <- carried[row, , drop = FALSE]
    columns <- c(as.list(carried), columns)
  }
  names <- if (is.null(set_names) || anyNA(set_names)) NULL
           else if (one_a_set) .set_names(sets) else make.unique(set_names[row])
  structure(columns, row.names = if (is.null(names)) .set_row_names(n) else names,
            class = c(class, attr(sets, "frame_class"), "data.frame"))
}

kzrv_solve <- function(x, tol = 1e-10, method = "refined", select = "lowest", start = NULL,
                       sensitivities = FALSE, threads = 0) {
  # One set as a plain vector with plain options (the default selection):
  # solved and laid out in C.
  if (missing(select) && is.null(start)) {
    one <- .Call(kzrv_r_solve_one, x, tol, threads, method, sensitivities)
    if (!is.null(one)) return(one)
  }
  o <- .options(tol, threads, method, 1000, sensitivities, select)
  problem <- .Call(kzrv_r_start_problem, o$values, !is.null(start))
  if (!is.null(problem)) stop(problem, call. = FALSE)
  m <- .sets(x)
  if (is.null(start)) {
    columns <- .Call(kzrv_r_solve, m, o$values, o$sensitivities)
  } else {
    if (!is.list(start) || length(start) != 2L)
      .stop_arg("start", "must be list(start sets, their x*)")
    m0 <- .sets(start[[1L]])
    x0 <- start[[2L]]
    if (!is.numeric(x0) || length(x0) != .set_count(m) || .set_count(m0) != .set_count(m))
      .stop_arg("start", "needs as many start sets and x* as sets (", .set_count(m), ")")
    columns <- .Call(kzrv_r_solve_from, m, o$values, o$sensitivities, m0, as.double(x0))
  }
  .result(columns, m, "kzrv_solution")
}

# The options of one scan given to the other are refused, in the
# library's words (kzrv_scan_option_problem).
kzrv_equilibria <- function(x, tol = 1e-10, grid = 1000, method = "refined",
                            sensitivities = FALSE, threads = 0, certified = FALSE,
                            max_intervals = 4000, max_seconds = 0) {
  scan <- .check_flag(certified, "certified")
  given <- c(tol = !missing(tol), grid = !missing(grid), method = !missing(method),
             sensitivities = !missing(sensitivities), max_intervals = !missing(max_intervals),
             max_seconds = !missing(max_seconds))
  for (name in names(given)[given]) {
    problem <- .Call(kzrv_r_scan_option_problem, scan, name)
    if (!is.null(problem)) stop(problem, call. = FALSE)
  }
  if (scan) return(.certified(x, threads, max_intervals, max_seconds))
  .equilibria(x, tol, grid, method, sensitivities, threads)
}

.equilibria <- function(x, tol, grid, method, sensitivities, threads) {
  o <- .options(tol, threads, method, grid, sensitivities)
  m <- .sets(x)
  columns <- .Call(kzrv_r_equilibria, m, o$values, o$sensitivities)
  .result(columns, m, "kzrv_equilibria")
}

kzrv_check <- function(x) .Call(kzrv_r_validate, .Call(kzrv_r_sets, .sets(x)))
