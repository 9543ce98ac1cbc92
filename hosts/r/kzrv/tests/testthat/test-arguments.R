# Every bad argument stops with a message that names it.
number <- "must be a single finite number >= 0"
bad_tol <- list(NULL, numeric(0), c(1e-10, 1e-8), NA, NA_real_, NaN, Inf, -1, "1e-10", TRUE,
                list(1e-10))

test_that("tol is a single finite number >= 0", {
  for (tol in bad_tol) {
    label <- paste("tol =", deparse(tol))
    expect_error(kzrv_solve(valid, tol = tol), paste("`tol`", number), fixed = TRUE, label = label)
    expect_error(kzrv_equilibria(valid, tol = tol), paste("`tol`", number), fixed = TRUE,
                 label = label)
  }
  expect_identical(kzrv_solve(valid, tol = 0L)$code, 1L)
})

test_that("method, sensitivities, grid and points are checked", {
  cases <- list(
    list(quote(kzrv_solve(valid, method = "fast")), "`method` must be one of \"legacy\", \"refined\""),
    list(quote(kzrv_solve(valid, method = c("legacy", "refined"))), "`method` must be one of"),
    list(quote(kzrv_solve(valid, method = NA_character_)), "`method` must be one of"),
    list(quote(kzrv_solve(valid, method = 1)), "`method` must be one of"),
    list(quote(kzrv_solve(valid, sensitivities = NA)), "`sensitivities` must be TRUE or FALSE"),
    list(quote(kzrv_solve(valid, sensitivities = "yes")), "`sensitivities` must be TRUE or FALSE"),
    list(quote(kzrv_solve(valid, sensitivities = c(TRUE, FALSE))), "`sensitivities` must be TRUE or FALSE"),
    list(quote(kzrv_solve(valid, sensitivities = TRUE)), "`sensitivities` needs method = \"refined\""),
    list(quote(kzrv_equilibria(valid, grid = 0)), "`grid` must be a single whole number >= 1"),
    list(quote(kzrv_equilibria(valid, grid = 2.5)), "`grid` must be a single whole number >= 1"),
    list(quote(kzrv_equilibria(valid, grid = NULL)), "`grid` must be a single whole number >= 1"),
    list(quote(kzrv_equilibria(valid, grid = 2^31)), "`grid` must be a single whole number >= 1"),
    list(quote(kzrv_equilibria(code_cases[6, ])), "`set` is not a valid set: correlation of party B's v and w"),
    list(quote(kzrv_curve(valid, points = 1)), "`points` must be a single whole number >= 2"),
    list(quote(kzrv_curve(valid, points = c(10, 20))), "`points` must be a single whole number >= 2"),
    list(quote(kzrv_meaning("1")), "`code` must be numeric"),
    list(quote(kzrv_phi("1")), "`z` must be numeric"),
    list(quote(kzrv_bvnd(0, list(0), 0)), "`k` must be numeric"),
    list(quote(kzrv_cdfbvn(0, 0, factor(1))), "`r` must be numeric"),
    list(quote(kzrv_tvnd(0, 0, 0, 0, 0, "0")), "`r32` must be numeric"),
    list(quote(kzrv_pr("0.5", valid)), "`x` must be numeric"),
    list(quote(kzrv_pc(NULL, valid)), "`q` must be numeric"),
    list(quote(kzrv_residual(0.5, valid[1:3])), "`set` must have 14 values"))
  for (c in cases)
    expect_error(eval(c[[1]]), c[[2]], fixed = TRUE, label = deparse(c[[1]]))
})

test_that("the errors name no internal function", {
  e <- tryCatch(kzrv_solve(valid, tol = -1), error = identity)
  expect_null(conditionCall(e))
})

test_that("a direct call of the compiled code with bad arguments is an error", {
  calls <- list(quote(.Call(kzrv:::kzrv_r_pr, "0.5", valid)),
                quote(.Call(kzrv:::kzrv_r_pr, 0.5, valid[1:13])),
                quote(.Call(kzrv:::kzrv_r_solve, 1:14, 1e-10, 0L, FALSE)),
                quote(.Call(kzrv:::kzrv_r_validate, c(valid, 1))),
                quote(.Call(kzrv:::kzrv_r_bvnd, 0, 0L, 0.5)),
                quote(.Call(kzrv:::kzrv_r_equilibria, valid, 1e-10, 10L)))
  for (c in calls) expect_error(eval(c), "internal call", label = deparse(c))
})
