# The certified scan of libkzrv_certified, compiled in where the package was
# built with Arb: every root of each set's residual enclosed, one row an
# item (KZRV_TABLE_CERTIFIED).

.certified_built <- function() .Call(kzrv_r_certified_built)

# The options as the compiled code takes them, c(max_intervals,
# max_seconds, threads); libkzrv_certified says whether it takes them, and
# the one it refuses is named by trying each alone beside the defaults.
.certified_options <- function(max_intervals, max_seconds, threads) {
  values <- c(max_intervals = .whole_number(max_intervals, "max_intervals"),
              max_seconds = .single_number(max_seconds, "max_seconds"),
              threads = .whole_number(threads, "threads"))
  if (.Call(kzrv_r_certified_accepts, unname(values))) return(unname(values))
  defaults <- c(4000, 0, 0)
  for (i in seq_along(values))
    if (!.Call(kzrv_r_certified_accepts, replace(defaults, i, values[i])))
      .stop_arg(names(values)[i], "= ", format(values[[i]], digits = 15L),
                " is refused by libkzrv_certified (see ?kzrv_equilibria)")
  stop("these options are refused together by libkzrv_certified (see ?kzrv_equilibria)",
       call. = FALSE)
}

.certified <- function(x, threads, max_intervals, max_seconds) {
  if (!.certified_built())
    stop("the certified scan needs Arb, which this installation of kzrv was built without",
         call. = FALSE)
  o <- .certified_options(max_intervals, max_seconds, threads)
  m <- .sets(x)
  .result(.Call(kzrv_r_certified, m, o), m, "kzrv_certified")
}
