# Argument checks.  Each stops with a message that names the argument as
# the caller wrote it, so the error points at the call.  The options of a
# solve or a scan are the library's: R checks only that each is one value
# of its type, and libkzrv says whether it takes the values, in its words.

.stop_arg <- function(arg, ...) stop("`", arg, "` ", ..., call. = FALSE)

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

.single_number <- function(value, arg) {
  if (!is.numeric(value) || length(value) != 1L) .stop_arg(arg, "must be a single number")
  as.double(value)
}

.whole_number <- function(value, arg) {
  v <- .single_number(value, arg)
  if (!is.finite(v) || v != trunc(v)) .stop_arg(arg, "must be a single whole number")
  v
}

# The options of a solve or a scan as the compiled code takes them,
# c(tol, threads, method, grid), with the sensitivities asked; a method
# that the library does not name is -1, which it refuses.
.options <- function(tol, threads, method, grid, sensitivities, select = "lowest") {
  sensitivities <- .check_flag(sensitivities, "sensitivities")
  values <- c(.single_number(tol, "tol"), .whole_number(threads, "threads"),
              .method_number(method), .whole_number(grid, "grid"),
              .named_number(select, "select", .names()$selections))
  problem <- .Call(kzrv_r_options_problem, values, sensitivities)
  if (!is.null(problem)) stop(problem, call. = FALSE)
  list(values = values, sensitivities = sensitivities)
}

# The number of a name the library gives (a method, a selection rule), -1
# for a string it does not give, so that the library words the refusal.
.named_number <- function(value, argument, names) {
  if (!is.character(value) || length(value) != 1L)
    .stop_arg(argument, "must be a single string")
  m <- match(value, names) - 1L
  if (is.na(m)) -1 else m
}

.method_number <- function(method) .named_number(method, "method", .names()$methods)

# The number of a method the library takes, or its refusal in its words.
.method <- function(method) {
  values <- c(0, 0, .method_number(method), 1, 0)
  problem <- .Call(kzrv_r_options_problem, values, FALSE)
  if (!is.null(problem)) stop(problem, call. = FALSE)
  values[3L]
}

# A numeric (or logical) argument of a kernel; an integer64 one as the
# integers it holds (see .integer64_values), without its class.
.check_real <- function(value, arg) {
  if (!(is.numeric(value) || is.logical(value)))
    .stop_arg(arg, "must be numeric")
  .integer64_values(value, arg)
}

# R's recycling: the longest length, 0 when any argument is empty, a
# warning when a length does not divide the longest; the result takes the
# attributes of the first argument of full length, as R's arithmetic does.
.recycled <- function(fun, args, names) {
  for (i in seq_along(args)) args[[i]] <- .check_real(args[[i]], names[i])
  lens <- lengths(args)
  n <- if (any(lens == 0L)) 0L else max(lens)
  if (n > 0L && any(n %% lens != 0L))
    warning("longer object length is not a multiple of shorter object length", call. = FALSE)
  out <- fun(lapply(args, as.double))
  full <- which(lens == n)
  if (n > 0L && length(full)) {
    a <- attributes(args[[full[1L]]])
    if (!is.null(a)) attributes(out) <- a
  }
  out
}
