# Solving sets one at a time: an invalid set marks its own row only.

kzrv_solve <- function(x, tol = 1e-10, method = "legacy", sensitivities = FALSE) {
  tol <- .check_number(tol, "tol", min = 0)
  method <- .check_choice(method, "method", c("legacy", "refined"))
  sensitivities <- .check_flag(sensitivities, "sensitivities")
  m <- .sets(x)
  if (sensitivities && method != "refined")
    .stop_arg("sensitivities", "needs method = \"refined\"")
  out <- .Call(kzrv_r_solve, m, tol, match(method, c("legacy", "refined")) - 1L, sensitivities)
  res <- out[[1L]]
  info <- out[[2L]]
  code <- info[1L, ]
  df <- data.frame(x = res[1L, ], pr = res[2L, ], pa = res[3L, ], prior = res[4L, ],
                   residual = res[5L, ], status = .status_names()[info[2L, ] + 1L],
                   code = code, meaning = kzrv_meaning(code),
                   nan_at_zero = info[4L, ] == 1L, stringsAsFactors = FALSE)
  if (sensitivities) {
    q <- kzrv_quantities()
    s <- out[[3L]]
    cols <- c(paste0("dx_d", q), paste0("dpr_d", q), paste0("dpa_d", q))
    for (i in seq_along(cols)) df[[cols[i]]] <- s[i, ]
  }
  row.names(df) <- .set_names(m)
  df
}

kzrv_check <- function(x) .Call(kzrv_r_validate, .sets(x))

kzrv_equilibria <- function(set, tol = 1e-10, grid = 1000) {
  tol <- .check_number(tol, "tol", min = 0)
  grid <- .check_count(grid, "grid")
  m <- .sets(set, "set")
  if (ncol(m) != 1L) .stop_arg("set", "must be one parameter set")
  code <- .Call(kzrv_r_validate, m)
  if (code < 0L) .stop_arg("set", "is not a valid set: ", kzrv_meaning(code))
  r <- .Call(kzrv_r_equilibria, m, tol, grid)
  data.frame(x = r[1L, ], pr = r[2L, ], pa = r[3L, ], residual = r[4L, ])
}
