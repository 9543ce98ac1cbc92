# Parameter sets as the compiled code takes them: a 14 x n double matrix,
# one set a column, the quantities in the order of kzrv_quantities().
#
# Names decide where they are present: a dimension whose names include any
# quantity name must name all 14, each once (other names are ignored).
# Without names a matrix has one set a row when it has 14 columns, one set
# a column when it has 14 rows; a vector of 14 is one set.

.by_name <- function(names, what, arg) {
  q <- kzrv_quantities()
  if (is.null(names) || !any(q %in% names)) return(NULL)
  missing <- setdiff(q, names)
  if (length(missing))
    .stop_arg(arg, "has no ", what, " named ", paste(missing, collapse = ", "))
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

.sets <- function(x, arg = "x") {
  if (is.data.frame(x)) {
    at <- .by_name(names(x), "column", arg)
    if (is.null(at)) .stop_arg(arg, "must have the columns ", paste(kzrv_quantities(), collapse = ", "))
    for (i in at)
      if (!(is.numeric(x[[i]]) || is.logical(x[[i]])))
        .stop_arg(arg, "column ", names(x)[i], " must hold numbers")
    m <- matrix(as.double(unlist(x[at], use.names = FALSE)), nrow = 14L, byrow = TRUE)
    names <- if (.row_names_info(x) > 0L) row.names(x) else NULL
    return(structure(m, set_names = names))
  }
  .numeric_values(x, arg)
  if (is.null(dim(x))) {
    at <- .by_name(names(x), "element", arg)
    if (length(x) != 14L) .stop_arg(arg, "must have 14 values, one for each quantity")
    if (is.null(at)) at <- seq_len(14L)
    return(structure(matrix(as.double(x[at]), 14L, 1L), set_names = NULL))
  }
  if (length(dim(x)) != 2L) .stop_arg(arg, "must be a vector, a matrix or a data frame")
  by_col <- .by_name(colnames(x), "column", arg)
  by_row <- if (is.null(by_col)) .by_name(rownames(x), "row", arg)
  if (!is.null(by_col)) {
    m <- t(x[, by_col, drop = FALSE]); names <- rownames(x)
  } else if (!is.null(by_row)) {
    m <- x[by_row, , drop = FALSE]; names <- colnames(x)
  } else if (nrow(x) == 14L && ncol(x) == 14L) {
    .stop_arg(arg, "is 14 x 14: name its columns (one set a row) or its rows by the quantities")
  } else if (ncol(x) == 14L) {
    m <- t(x); names <- rownames(x)
  } else if (nrow(x) == 14L) {
    m <- x; names <- colnames(x)
  } else {
    .stop_arg(arg, "must have 14 columns (one set a row) or 14 rows (one set a column)")
  }
  structure(matrix(as.double(m), nrow = 14L), set_names = names)
}

# Row names for one row a set: the sets' own names when they are unique.
.set_names <- function(m) {
  names <- attr(m, "set_names")
  if (is.null(names) || anyDuplicated(names) || anyNA(names)) NULL else names
}
