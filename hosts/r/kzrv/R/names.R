# Names and meanings come from the compiled core, the one place that holds
# them.

.names <- function() .Call(kzrv_r_names)

kzrv_quantities <- function() .names()[[1L]]

kzrv_codes <- function() {
  n <- .names()
  data.frame(code = n[[2L]], meaning = n[[3L]], stringsAsFactors = FALSE)
}

kzrv_meaning <- function(code) {
  if (!is.numeric(code)) .stop_arg("code", "must be numeric")
  n <- .names()
  meaning <- n[[3L]][match(code, n[[2L]])]
  meaning[is.na(meaning)] <- "unknown code"
  meaning
}

.status_names <- function() .names()[[4L]]
