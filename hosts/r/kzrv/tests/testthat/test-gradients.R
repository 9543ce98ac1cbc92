# Derivatives of the solve: kzrv_vjp against the sensitivities of the same
# solve, kzrv_jacobian, the sets without a derivative, and the worked
# estimation of examples/estimation.R (read from KZRV_SOURCE_DIR): the
# true coefficients recovered by optim and maxLik, and the gradient against
# central differences.

# The three-root set (folds in mcb between -0.3 and 0.3) and a set whose
# residual has a step (party A's v and w without variance).
jump_set <- c(0.11, 0.47, -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35)

test_that("the product is the solve's Jacobians weighed by the cotangents", {
  set.seed(34)
  shift <- c(1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0)
  p <- unname(rbind(t(replicate(40, valid + 0.05 * rnorm(14) * shift)), jump_set))
  s <- kzrv_solve(p, tol = 1e-12, method = "refined", sensitivities = TRUE)
  j <- kzrv_jacobian(s)
  expect_named(j, c("x", "pr", "pa"))
  expect_equal(dim(j$pr), c(41L, 14L))
  expect_identical(colnames(j$pr), kzrv_quantities())
  expect_identical(unname(j$pr[, "mcb"]), s$dpr_dmcb)
  expect_equal(kzrv_jacobian(p, "pa", tol = 1e-12), j$pa)
  c3 <- matrix(rnorm(3 * 41), 41)
  weighed <- c3[, 1] * j$x + c3[, 2] * j$pr + c3[, 3] * j$pa
  for (g in list(kzrv_vjp(p, c3[, 1], c3[, 2], c3[, 3], solution = s),
                 kzrv_vjp(p, c3[, 1], c3[, 2], c3[, 3], tol = 1e-12))) {
    expect_identical(g$derivative, c(rep("smooth", 40), "jump"))
    expect_equal(g$gradient[1:40, ], weighed[1:40, ], tolerance = 1e-12)
    expect_true(all(is.nan(g$gradient[41, ])))
  }
  other <- kzrv_solve(valid, method = "refined")
  expect_identical(kzrv_vjp(jump_set, cx = 1, solution = other)$derivative, "mismatch")
  expect_error(kzrv_vjp(p, solution = s), "`cx` cpr or cpa must be given")
  expect_error(kzrv_jacobian(kzrv_solve(p, method = "refined")), "sensitivities = TRUE")
  expect_error(kzrv_vjp(p, cx = 1, solution = other), "`solution` must be")
})

estimation <- function() {
  source_dir <- Sys.getenv("KZRV_SOURCE_DIR")
  path <- file.path(source_dir, "examples", "estimation.R")
  if (!nzchar(source_dir) || !file.exists(path)) skip("KZRV_SOURCE_DIR names no source tree")
  e <- new.env()
  sys.source(path, envir = e)
  e
}

test_that("the worked estimation recovers the coefficients with exact gradients", {
  e <- estimation()
  data <- e$simulate(10000)
  m <- e$model_of(data)
  beta <- e$truth + c(0.03, -0.02, 0.05, 0.01)
  g <- m$gr(beta)
  for (k in 1:4) {
    h <- replace(numeric(4), k, 1e-5)
    central <- (m$fn(beta + h) - m$fn(beta - h)) / 2e-5
    expect_lt(abs(central - g[k]), 1e-6 * abs(g[k]))
  }
  expect_equal(colSums(m$scores(beta)), g)
  o <- e$fit_optim(m)
  expect_identical(o$fit$convergence, 0L)
  expect_true(all(abs(o$estimate - e$truth) < 3 * o$se))
  skip_if_not_installed("maxLik")
  l <- e$fit_maxlik(m)
  expect_equal(unname(l$estimate), unname(o$estimate), tolerance = 1e-4)
  expect_true(all(abs(l$estimate - e$truth) < 3 * l$se))
})

test_that("one plain set takes the compiled path, with the general path's result", {
  for (set in list(valid, jump_set, rep(NaN, 14)))
    for (o in list(list(), list(method = "refined", sensitivities = TRUE, tol = 1e-12),
                   list(method = "legacy", threads = 1L))) {
      one <- do.call(kzrv_solve, c(list(set), o))
      general <- do.call(kzrv_solve, c(list(matrix(set, 1)), o))
      expect_identical(one, general)
    }
  expect_error(kzrv_solve(valid, tol = -1), "tol must be a finite number >= 0")
  expect_error(kzrv_solve(valid, threads = 1.5), "`threads`")
  r <- kzrv_residual(c(0.25, 0.5), valid, method = "refined")
  expect_identical(r, data.frame(x = c(0.25, 0.5), residual = r$residual, pr = r$pr, pa = r$pa,
                                 dr_dx = r$dr_dx))
})
