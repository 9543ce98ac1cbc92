# The certified scan of libkzrv_certified, compiled in where the package was
# built with Arb: every root of each set's residual enclosed, one row an
# item (KZRV_TABLE_CERTIFIED).

.certified_built <- function() .Call(kzrv_r_certified_built)

# The options as the compiled code takes them, c(max_intervals,
# max_seconds, threads), or their refusal in libkzrv_certified's words.
.certified_options <- function(max_intervals, max_seconds, threads) {
  values <- c(.whole_number(max_intervals, "max_intervals"),
              .single_number(max_seconds, "max_seconds"), .whole_number(threads, "threads"))
  problem <- .Call(kzrv_r_certified_problem, values)
  if (!is.null(problem)) stop(problem, call. = FALSE)
  values
}

.certified <- function(x, threads, max_intervals, max_seconds) {
  if (!.certified_built())
    stop("the certified scan needs Arb, which this installation of kzrv was built without",
         call. = FALSE)
  o <- .certified_options(max_intervals, max_seconds, threads)
  m <- .sets(x)
  .result(.Call(kzrv_r_certified, m, o), m, "kzrv_certified")
}
