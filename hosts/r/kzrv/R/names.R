# Names, meanings and the result tables' fields come from libkzrv, the one
# place that holds them; they are read once a session.

.cache <- new.env(parent = emptyenv())

.names <- function() {
  if (is.null(.cache$names)) {
    n <- .Call(kzrv_r_names)
    .cache$names <- list(quantities = n[[1L]], codes = n[[2L]], meanings = n[[3L]],
                         statuses = n[[4L]], methods = n[[5L]], descriptions = n[[6L]],
                         status_descriptions = n[[7L]], unknown = n[[8L]],
                         selections = n[[9L]])
  }
  .cache$names
}

# The fields of a result table of the library's schema: 0 solve,
# 1 equilibria, 2 check (enum kzrv_table).
.fields <- function(table, sensitivities = FALSE)
  .Call(kzrv_r_table, as.integer(table), sensitivities)[[1L]]

kzrv_quantities <- function() .names()$quantities

kzrv_codes <- function() {
  n <- .names()
  data.frame(code = n$codes, meaning = n$meanings, stringsAsFactors = FALSE)
}

kzrv_statuses <- function() {
  n <- .names()
  data.frame(status = n$statuses, description = n$status_descriptions,
             stringsAsFactors = FALSE)
}

kzrv_meaning <- function(code) {
  if (!is.numeric(code)) .stop_arg("code", "must be numeric")
  n <- .names()
  meaning <- n$meanings[match(code, n$codes)]
  meaning[is.na(meaning)] <- n$unknown
  meaning
}

kzrv_thread_count <- function(threads = 0)
  .Call(kzrv_r_thread_count, .whole_number(threads, "threads"))
