# Every bad argument stops with a message that names it.  The options of a
# solve or a scan are refused by libkzrv, in its words, which every surface
# prints; R refuses on its own only what is not one value of its type.

# The tolerances as libkzrv takes them: NULL accepted, else its refusal.
tolerances <- list(list(-1, "tol must be a finite number >= 0"),
                   list(NaN, "tol must be a finite number >= 0"),
                   list(NA_real_, "tol must be a finite number >= 0"),
                   list(Inf, "tol must be a finite number >= 0"),
                   list(0, NULL), list(1e-10, NULL), list(1, NULL), list(0L, NULL))

test_that("tolerances are accepted and refused as libkzrv takes them, in its words", {
  for (t in tolerances) {
    label <- paste("tol =", deparse(t[[1]]))
    for (f in list(kzrv_solve, kzrv_equilibria)) {
      if (is.null(t[[2]])) {
        expect_identical(f(valid, tol = t[[1]])$code, 1L, label = label)
      } else {
        e <- tryCatch(f(valid, tol = t[[1]]), error = identity)
        expect_identical(conditionMessage(e), t[[2]], label = label)
      }
    }
  }
})

test_that("an option that is not one value of its type is refused by R, naming it", {
  for (tol in list(NULL, numeric(0), c(1e-10, 1e-8), NA, "1e-10", TRUE, list(1e-10)))
    for (f in list(kzrv_solve, kzrv_equilibria))
      expect_error(f(valid, tol = tol), "`tol` must be a single number", fixed = TRUE,
                   label = paste("tol =", deparse(tol)))
  expect_error(kzrv_solve(valid, threads = 1.5), "`threads` must be a single whole number",
               fixed = TRUE)
  expect_error(kzrv_solve(valid, threads = NA_real_), "`threads` must be a single whole number",
               fixed = TRUE)
})

test_that("method, sensitivities, grid and points are checked", {
  cases <- list(
    list(quote(kzrv_solve(valid, method = "fast")), "method must be legacy or refined"),
    list(quote(kzrv_equilibria(valid, method = "Refined")), "method must be legacy or refined"),
    list(quote(kzrv_solve(valid, method = c("legacy", "refined"))), "`method` must be a single string"),
    list(quote(kzrv_solve(valid, method = NA_character_)), "method must be legacy or refined"),
    list(quote(kzrv_solve(valid, method = 1)), "`method` must be a single string"),
    list(quote(kzrv_solve(valid, threads = -1)), "threads must be >= 0"),
    list(quote(kzrv_equilibria(valid, threads = -2)), "threads must be >= 0"),
    list(quote(kzrv_solve(valid, sensitivities = NA)), "`sensitivities` must be TRUE or FALSE"),
    list(quote(kzrv_solve(valid, sensitivities = "yes")), "`sensitivities` must be TRUE or FALSE"),
    list(quote(kzrv_solve(valid, sensitivities = c(TRUE, FALSE))), "`sensitivities` must be TRUE or FALSE"),
    list(quote(kzrv_solve(valid, method = "legacy", sensitivities = TRUE)),
         "sensitivities need the refined method"),
    list(quote(kzrv_equilibria(valid, method = "legacy", sensitivities = TRUE)),
         "sensitivities need the refined method"),
    list(quote(kzrv_solve(valid, select = "nearest")),
         "select must be lowest, highest, follow or bracket"),
    list(quote(kzrv_solve(valid, select = "follow")),
         "select follow needs start sets and their equilibria"),
    list(quote(kzrv_solve(valid, start = list(valid, 0.6))), "start sets need select follow"),
    list(quote(kzrv_equilibria(valid, grid = 0)), "grid must be >= 1"),
    list(quote(kzrv_equilibria(valid, grid = -3)), "grid must be >= 1"),
    list(quote(kzrv_equilibria(valid, grid = 2.5)), "`grid` must be a single whole number"),
    list(quote(kzrv_equilibria(valid, grid = NULL)), "`grid` must be a single number"),
    list(quote(kzrv_equilibria(valid, grid = Inf)), "`grid` must be a single whole number"),
    list(quote(kzrv_curve(valid, method = "fast")), "method must be legacy or refined"),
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
  if (requireNamespace("bit64", quietly = TRUE))
    cases <- c(cases, list(
      list(quote(kzrv_bvnd(0, bit64::as.integer64("9007199254740993"), 0.5)),
           "`k` holds the integer64 value 9007199254740993, which no double holds exactly"),
      list(quote(kzrv_pr(bit64::as.integer64("-9007199254740993"), valid)),
           "`x` holds the integer64 value -9007199254740993, which no double holds exactly")))
  for (c in cases)
    expect_error(eval(c[[1]]), c[[2]], fixed = TRUE, label = deparse(c[[1]]))
})

test_that("the errors name no internal function", {
  for (c in list(quote(kzrv_solve(valid, tol = -1)), quote(kzrv_solve(valid, tol = "a")),
                 quote(kzrv_solve(matrix(0, 2, 2)))))
    expect_null(conditionCall(tryCatch(eval(c), error = identity)), label = deparse(c))
})

test_that("a direct call of the compiled code with bad arguments is an error", {
  options <- c(1e-10, 0, 0, 1000, 3)
  one <- kzrv:::.sets(valid)
  calls <- list(quote(.Call(kzrv:::kzrv_r_model, 0L, "0.5", valid)),
                quote(.Call(kzrv:::kzrv_r_model, 0L, 0.5, valid[1:13])),
                quote(.Call(kzrv:::kzrv_r_model, 7L, 0.5, valid)),
                quote(.Call(kzrv:::kzrv_r_solve, valid, options, FALSE)),
                quote(.Call(kzrv:::kzrv_r_solve, one, c(1e-10, 0, 0), FALSE)),
                quote(.Call(kzrv:::kzrv_r_solve, one, c(-1, 0, 0, 1000), FALSE)),
                quote(.Call(kzrv:::kzrv_r_solve, one, options, TRUE)),
                quote(.Call(kzrv:::kzrv_r_solve, replace(one, "n", 2), options, FALSE)),
                quote(.Call(kzrv:::kzrv_r_solve, replace(one, "at", list(c(1:13, 15L))), options,
                            FALSE)),
                quote(.Call(kzrv:::kzrv_r_solve, replace(one, "by", 2L), options, FALSE)),
                quote(.Call(kzrv:::kzrv_r_sets, replace(one, "data", list(1:14)))),
                quote(.Call(kzrv:::kzrv_r_validate, c(valid, 1))),
                quote(.Call(kzrv:::kzrv_r_bvnd, 0, 0L, 0.5)),
                quote(.Call(kzrv:::kzrv_r_equilibria, one, c(1e-10, 0, 0, 0), FALSE)),
                quote(.Call(kzrv:::kzrv_r_equilibria, valid[-1], options, FALSE)))
  expect_identical(.Call(kzrv:::kzrv_r_solve, one, options, FALSE)$code, 1L)
  for (c in calls) expect_error(eval(c), "internal call", label = deparse(c))
})

test_that("the defaults the functions spell are the library's", {
  d <- .Call(kzrv:::kzrv_r_defaults)
  b <- .Call(kzrv:::kzrv_r_branch_defaults)
  solve <- list(tol = d[[1L]], threads = d[[2L]], method = kzrv:::.names()$methods[[d[[3L]] + 1L]],
                select = kzrv:::.names()$selections[[d[[5L]] + 1L]])
  scan <- c(solve[1:3], list(grid = d[[4L]]))
  branch <- list(tol = b[[1L]], max_step = b[[2L]], max_points = b[[3L]], grid = b[[4L]],
                 scans = b[[5L]])
  for (f in list(list("kzrv_solve", solve), list("kzrv_equilibria", scan),
                 list("kzrv_curve", scan), list("kzrv_branches", branch))) {
    spelled <- formals(getExportedValue("kzrv", f[[1L]]))
    for (name in intersect(names(f[[2L]]), names(spelled)))
      expect_equal(eval(spelled[[name]]), f[[2L]][[name]], label = paste(f[[1L]], name))
  }
})
