# Parameter sets as the compiled code reads them, where they lie: a
# source list(by, data, at, n) (src/sets.cpp) with the sets' names and a
# data frame's other columns as attributes; .set_count() counts them and
# .set_matrix() gives them as a 14 x n double matrix, one set a column,
# the quantities in the order of kzrv_quantities().
#
# Names decide where they are present: a dimension whose names include any
# quantity name must name all 14, each once.  Names that are present on
# the dimension of the quantities but name none of them are an error, as
# is a misspelt one (never read as if the values were unnamed).  Without
# names a matrix has one set a row when it has 14 columns, one set a
# column when it has 14 rows; a vector of 14 is one set.  The other columns
# of a data frame are carried to the results in their place.

.list_names <- function(names) {
  names <- unique(names)
  shown <- paste(utils::head(names, 5L), collapse = ", ")
  if (length(names) > 5L) paste0(shown, ", ...") else shown
}

.no_quantity <- function(arg, what, names)
  .stop_arg(arg, "has ", what, "s named ", .list_names(names),
            ", which name no quantity (see kzrv_quantities())")

# The positions of the quantities in names, or NULL when names hold none.
# others: names beside the quantities are allowed (a data frame's carried
# columns); else they are named in the error of a missing quantity.
.by_name <- function(names, what, arg, others = FALSE) {
  q <- kzrv_quantities()
  if (is.null(names) || !any(q %in% names)) return(NULL)
  missing <- setdiff(q, names)
  if (length(missing)) {
    stray <- setdiff(names, q)
    .stop_arg(arg, "has no ", what, " named ", paste(missing, collapse = ", "),
              if (!others && length(stray))
                paste0(" (", what, "s named ", .list_names(stray), " name no quantity)"))
  }
  twice <- unique(names[duplicated(names) & names %in% q])
  if (length(twice))
    .stop_arg(arg, "has more than one ", what, " named ", paste(twice, collapse = ", "))
  match(q, names)
}

.numeric_values <- function(values, arg) {
  if (!(is.numeric(values) || is.logical(values)))
    .stop_arg(arg, "must hold numbers")
  values
}

# An integer64 vector (bit64) keeps its integers in the bits of doubles,
# which R reads as tiny numbers wherever bit64's methods are not loaded: its
# values are read as the integers they are (NA as NA), and a value beyond
# 2^53, which no double need hold exactly, is refused by name.
.integer64_values <- function(values, arg, what = "") {
  if (!inherits(values, "integer64")) return(values)
  out <- .Call(kzrv_r_integer64, unclass(values))
  inexact <- attr(out, "inexact")
  if (!is.null(inexact))
    .stop_arg(arg, what, "holds the integer64 value ", inexact, ", which no double holds exactly")
  attributes(out) <- NULL
  dim(out) <- dim(values)
  dimnames(out) <- dimnames(values)
  if (is.null(dim(values))) names(out) <- names(values)
  out
}

# Names that are there: not NULL, and not all empty.
.named <- function(names) !is.null(names) && any(nzchar(names) & !is.na(names))

.sets <- function(x, arg = "x") {
  if (is.data.frame(x)) return(.data_frame_sets(x, arg))
  .numeric_values(x, arg)
  x <- .integer64_values(x, arg)
  if (is.null(dim(x))) {
    if (length(x) != 14L) .stop_arg(arg, "must have 14 values, one for each quantity")
    at <- .by_name(names(x), "element", arg)
    if (is.null(at) && .named(names(x))) .no_quantity(arg, "element", names(x))
    if (is.null(at)) at <- seq_len(14L)
    return(.source(0L, as.double(x[at]), seq_len(14L), 1))
  }
  if (length(dim(x)) != 2L) .stop_arg(arg, "must be a vector, a matrix or a data frame")
  by_col <- .by_name(colnames(x), "column", arg)
  by_row <- if (is.null(by_col)) .by_name(rownames(x), "row", arg)
  if (is.null(by_col) && is.null(by_row)) {
    if (nrow(x) == 14L && ncol(x) == 14L)
      .stop_arg(arg, "is 14 x 14: name its columns (one set a row) or its rows by the quantities")
    if (ncol(x) == 14L) {
      if (.named(colnames(x))) .no_quantity(arg, "column", colnames(x))
      by_col <- seq_len(14L)
    } else if (nrow(x) == 14L) {
      if (.named(rownames(x))) .no_quantity(arg, "row", rownames(x))
      by_row <- seq_len(14L)
    } else {
      .stop_arg(arg, "must have 14 columns (one set a row) or 14 rows (one set a column)")
    }
  }
  if (!is.double(x)) storage.mode(x) <- "double"
  if (!is.null(by_col)) .source(1L, x, by_col, nrow(x), rownames(x))
  else .source(0L, x, by_row, ncol(x), colnames(x))
}

.source <- function(by, data, at, n, set_names = NULL, carried = NULL)
  structure(list(by = by, data = data, at = as.integer(at), n = as.double(n)),
            set_names = set_names, carried = carried)

.set_count <- function(s) s$n

.set_matrix <- function(s) {
  m <- .Call(kzrv_r_sets, s)
  dim(m) <- c(14L, s$n)
  m
}

# A data frame: a column a quantity, one set a row; its other columns are
# carried.  A quantity column must be a plain vector: a matrix column
# would give each set as many values as it has columns.
.data_frame_sets <- function(x, arg) {
  at <- .by_name(names(x), "column", arg, others = TRUE)
  if (is.null(at)) .stop_arg(arg, "must have the columns ", paste(kzrv_quantities(), collapse = ", "))
  for (i in at) {
    col <- x[[i]]
    if (!is.null(dim(col)))
      .stop_arg(arg, "column ", names(x)[i], " must be a vector, one value a set (it has ",
                NCOL(col), " columns)")
    if (!(is.numeric(col) || is.logical(col)))
      .stop_arg(arg, "column ", names(x)[i], " must hold numbers")
  }
  carried <- seq_along(x)[-at]
  columns <- unclass(x)[at]
  for (k in seq_along(columns))
    columns[[k]] <- as.double(.integer64_values(columns[[k]], arg, paste0("column ", names(x)[at[k]], " ")))
  s <- .source(2L, columns, seq_len(14L), nrow(x),
               if (.row_names_info(x) > 0L) row.names(x), if (length(carried)) x[carried])
  # A data frame's own kind (a tibble: tbl_df, tbl) is the results' too.
  attr(s, "frame_class") <- setdiff(class(x), "data.frame")
  s
}

# Row names for one row a set: the sets' own names when they are unique.
.set_names <- function(m) {
  names <- attr(m, "set_names")
  if (is.null(names) || anyDuplicated(names) || anyNA(names)) NULL else names
}
