# The model's probabilities of one set over a vector of beliefs or weights.

.one_set <- function(set) {
  s <- .sets(set, "set")
  if (.set_count(s) != 1) .stop_arg("set", "must be one parameter set")
  as.double(.set_matrix(s))
}

# what: 0 pr, 1 pc, 2 pfn (src/model.cpp).
.over <- function(what, v, arg, set) {
  .check_real(v, arg)
  .Call(kzrv_r_model, what, as.double(v), .one_set(set))
}

kzrv_pr <- function(x, set) .over(0L, x, "x", set)

kzrv_pc <- function(q, set) .over(1L, q, "q", set)

kzrv_pfn <- function(q, set) .over(2L, q, "q", set)

kzrv_prior <- function(x) .Call(kzrv_r_prior, .Call(kzrv_r_sets, .sets(x)))

kzrv_residual <- function(x, set) {
  .check_real(x, "x")
  x <- as.double(x)
  r <- .Call(kzrv_r_residual, x, .one_set(set))
  data.frame(x = x, residual = r[[1L]], pr = r[[2L]], pa = r[[3L]])
}
