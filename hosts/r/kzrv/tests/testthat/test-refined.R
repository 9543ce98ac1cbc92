# The refined method: x* and the sensitivities against mpmath's equilibria
# (40 digits; sensitivities by central differences of re-solved
# equilibria), the result's layout, invalid sets.
q <- kzrv_quantities()
sens_columns <- c(paste0("dx_d", q), paste0("dpr_d", q), paste0("dpa_d", q))

# Rows of refined_table.inc: list(set, x, pr, pa, sensitivities[42]).
refined_rows <- function() {
  root <- Sys.getenv("KZRV_SOURCE_DIR", "")
  if (!nzchar(root)) skip("KZRV_SOURCE_DIR is not set: no reference tables")
  lines <- readLines(file.path(root, "tests", "reference", "refined_table.inc"))
  text <- paste(grep("^\\s*//", lines, invert = TRUE, value = TRUE), collapse = " ")
  rows <- regmatches(text, gregexpr("\\{\\{[^}]*\\}[^{}]*\\{[^}]*\\}\\}", text))[[1]]
  lapply(rows, function(r) {
    v <- trimws(strsplit(gsub("[{}]", "", gsub("\"[^\"]*\"", "", r)), ",")[[1]])
    v <- as.numeric(v[nzchar(v)])
    list(set = v[1:14], x = v[15], pr = v[16], pa = v[17], sens = v[18:59])
  })
}

test_that("refined equilibria and sensitivities against mpmath", {
  rows <- refined_rows()
  expect_gt(length(rows), 0L)
  checked <- 0L
  for (r in rows) {
    got <- kzrv_solve(r$set, tol = 1e-14, method = "refined", select = "bracket", sensitivities = TRUE)
    # The single solve finds one of the set's equilibria: compare at this one.
    if (abs(got$x - r$x) > 1e-6) next
    expect_identical(got$status, "root")
    low <- if (r$pa >= 1e-3) 0 else 1 / r$pa
    expect_lte(abs(got$x - r$x), 1e-13 + 1e-15 * low, label = paste("x*", r$x))
    expect_lte(abs(got$pa - r$pa), 1e-14 + 1e-13 * r$pa)
    s <- unlist(got[1, sens_columns], use.names = FALSE)
    expect_lte(max(abs(s - r$sens) / pmax(1, abs(r$sens))), 1e-9 + 1e-20 * low,
               label = paste("sensitivities at x*", r$x))
    checked <- checked + 1L
  }
  expect_gt(checked, length(rows) %/% 2)
})

test_that("refined results: one row a set, sensitivities in the quantities' order", {
  batch <- rbind(valid, code_cases[6, ], nan_at_zero_set)
  plain <- kzrv_solve(batch, method = "refined")
  with <- kzrv_solve(batch, method = "refined", sensitivities = TRUE)
  expect_identical(names(with), c(names(plain), sens_columns))
  expect_identical(with[, names(plain)], plain)
  expect_identical(with$code, c(1L, -6L, 1L))
  expect_true(all(is.nan(unlist(with[2, sens_columns]))))
  expect_true(all(is.finite(unlist(with[1, sens_columns]))))
  # Named columns in another order: the same rows, the same sensitivities.
  colnames(batch) <- q
  expect_identical(kzrv_solve(batch[, rev(q)], method = "refined", sensitivities = TRUE), with)
  # A step in pr and pa (v_A, w_A without variance): a jump, no derivatives.
  steps <- c(0.11, 0.47, -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35)
  jump <- kzrv_solve(steps, method = "refined", sensitivities = TRUE)
  expect_identical(jump$status, "jump")
  expect_true(all(is.nan(unlist(jump[1, sens_columns]))))
  # Legacy and refined agree to the five-point method's accuracy.
  legacy <- kzrv_solve(batch)
  expect_lt(max(abs(legacy$x - plain$x), na.rm = TRUE), 3e-7)
})

test_that("refined sensitivities against differences of the refined solve", {
  set <- valid
  base <- kzrv_solve(set, tol = 0, method = "refined", sensitivities = TRUE)
  h <- 1e-6
  for (i in seq_along(q)) {
    up <- kzrv_solve(replace(set, i, set[i] + h), tol = 0, method = "refined")
    down <- kzrv_solve(replace(set, i, set[i] - h), tol = 0, method = "refined")
    d <- (unlist(up[c("x", "pr", "pa")]) - unlist(down[c("x", "pr", "pa")])) / (2 * h)
    want <- unlist(base[1, paste0(c("dx_d", "dpr_d", "dpa_d"), q[i])], use.names = FALSE)
    expect_lte(max(abs(d - want)), 1e-6, label = q[i])
  }
})
