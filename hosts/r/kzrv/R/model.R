# The model's probabilities of one set over a vector of beliefs or weights.

.one_set <- function(set) {
  s <- .sets(set, "set")
  if (.set_count(s) != 1) .stop_arg("set", "must be one parameter set")
  as.double(.set_matrix(s))
}

# what: 0 pr, 1 pc, 2 pfn (src/model.cpp).
.over <- function(what, v, arg, set) {
  v <- .check_real(v, arg)
  .Call(kzrv_r_model, what, as.double(v), .one_set(set))
}

kzrv_pr <- function(x, set) .over(0L, x, "x", set)

kzrv_pc <- function(q, set) .over(1L, q, "q", set)

kzrv_pfn <- function(q, set) .over(2L, q, "q", set)

kzrv_prior <- function(x) .Call(kzrv_r_prior, .Call(kzrv_r_sets, .sets(x)))

# method: the library's "legacy" residual, or the "refined" one with its
# slope dr/dx (kzrv_residual_refined).
kzrv_residual <- function(x, set, method = "legacy") {
  x <- .check_real(x, "x")
  refined <- .method(method) == match("refined", .names()$methods) - 1L
  x <- as.double(x)
  r <- .Call(kzrv_r_residual, x, .one_set(set), refined)
  # The data frame laid out directly (data.frame() costs a hundred times
  # the residual of a point, and a root finder calls this a point at a time).
  columns <- list(x = x, residual = r[[1L]], pr = r[[2L]], pa = r[[3L]])
  if (refined) columns$dr_dx <- r[[4L]]
  structure(columns, row.names = .set_row_names(length(x)), class = "data.frame")
}
