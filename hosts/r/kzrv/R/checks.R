# Argument checks.  Each stops with a message that names the argument as
# the caller wrote it, so the error points at the call.

.stop_arg <- function(arg, ...) stop("`", arg, "` ", ..., call. = FALSE)

.check_number <- function(value, arg, min = -Inf) {
  if (!is.numeric(value) || length(value) != 1L || !is.finite(value) || value < min)
    .stop_arg(arg, "must be a single finite number", if (min > -Inf) paste(" >=", min))
  as.double(value)
}

.check_count <- function(value, arg, min = 1) {
  if (!is.numeric(value) || length(value) != 1L || !is.finite(value) || value < min ||
      value != trunc(value) || value > 2^31 - 1)
    .stop_arg(arg, "must be a single whole number >= ", min)
  as.double(value)
}

.check_flag <- function(value, arg) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    .stop_arg(arg, "must be TRUE or FALSE")
  value
}

.check_choice <- function(value, arg, choices) {
  if (!is.character(value) || length(value) != 1L || is.na(value) || !(value %in% choices))
    .stop_arg(arg, "must be one of ", paste0("\"", choices, "\"", collapse = ", "))
  value
}

# A numeric (or logical) argument of a kernel, as doubles.
.check_real <- function(value, arg) {
  if (!(is.numeric(value) || is.logical(value)))
    .stop_arg(arg, "must be numeric")
  value
}

# R's recycling: the longest length, 0 when any argument is empty, a
# warning when a length does not divide the longest; the result takes the
# attributes of the first argument of full length, as R's arithmetic does.
.recycled <- function(fun, args, names) {
  for (i in seq_along(args)) .check_real(args[[i]], names[i])
  lens <- lengths(args)
  n <- if (any(lens == 0L)) 0L else max(lens)
  if (n > 0L && any(n %% lens != 0L))
    warning("longer object length is not a multiple of shorter object length", call. = FALSE)
  out <- do.call(.Call, c(list(fun), lapply(args, as.double)))
  full <- which(lens == n)
  if (n > 0L && length(full)) {
    a <- attributes(args[[full[1L]]])
    if (!is.null(a)) attributes(out) <- a
  }
  out
}
