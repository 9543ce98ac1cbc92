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

kzrv_solve <- function(x, tol = 1e-10, method = "legacy", sensitivities = FALSE, threads = 0) {
  # One set as a plain vector with plain options: solved and laid out in C.
  one <- .Call(kzrv_r_solve_one, x, tol, threads, method, sensitivities)
  if (!is.null(one)) return(one)
  o <- .options(tol, threads, method, 1000, sensitivities)
  m <- .sets(x)
  columns <- .Call(kzrv_r_solve, m, o$values, o$sensitivities)
  .result(columns, m, "kzrv_solution")
}

# The options of one scan do not apply to the other: given, they are refused.
kzrv_equilibria <- function(x, tol = 1e-10, grid = 1000, method = "legacy",
                            sensitivities = FALSE, threads = 0, certified = FALSE,
                            max_intervals = 4000, max_seconds = 0) {
  if (.check_flag(certified, "certified")) {
    given <- c(tol = !missing(tol), grid = !missing(grid), method = !missing(method),
               sensitivities = !missing(sensitivities))
    if (any(given))
      .stop_arg(names(given)[given][1L], "does not apply to the certified scan (certified = TRUE)")
    return(.certified(x, threads, max_intervals, max_seconds))
  }
  given <- c(max_intervals = !missing(max_intervals), max_seconds = !missing(max_seconds))
  if (any(given))
    .stop_arg(names(given)[given][1L], "applies only to the certified scan (certified = TRUE)")
  .equilibria(x, tol, grid, method, sensitivities, threads)
}

.equilibria <- function(x, tol, grid, method, sensitivities, threads) {
  o <- .options(tol, threads, method, grid, sensitivities)
  m <- .sets(x)
  columns <- .Call(kzrv_r_equilibria, m, o$values, o$sensitivities)
  .result(columns, m, "kzrv_equilibria")
}

kzrv_check <- function(x) .Call(kzrv_r_validate, .Call(kzrv_r_sets, .sets(x)))
