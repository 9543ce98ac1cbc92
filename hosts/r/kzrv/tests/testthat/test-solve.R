# The library's schema (KZRV_TABLE_SOLVE), the same on every surface.
columns <- c("row", "x", "pr", "pa", "prior", "residual", "dr_dx", "log_pa", "log1m_pa", "log_pr",
             "log1m_pr", "status", "code", "meaning", "sign_change", "nan_at_0")

test_that("each set is solved on its own; an invalid set marks its own row", {
  batch <- rbind(valid, code_cases[6, ], nan_at_zero_set, valid)
  res <- kzrv_solve(batch)
  expect_identical(names(res), columns)
  expect_identical(res$code, c(1L, -6L, 1L, 1L))
  expect_identical(res$status[2], "invalid")
  expect_identical(res$meaning[2], kzrv_meaning(-6L))
  expect_true(all(is.nan(unlist(res[2, c("x", "pr", "pa", "prior", "residual")]))))
  expect_identical(res$row, 1:4)
  for (i in c(1L, 3L, 4L)) {
    one <- kzrv_solve(batch[i, ])
    one$row <- i
    expect_identical(res[i, ], `row.names<-`(one, i))
  }
})

test_that("validation codes and their meanings", {
  expect_identical(kzrv_check(code_cases), case_codes)
  expect_identical(kzrv_solve(code_cases)$code, case_codes)
  expect_identical(vapply(seq_len(nrow(code_cases)), function(i) kzrv_check(code_cases[i, ]), 0L),
                   case_codes)
  codes <- kzrv_codes()
  expect_identical(codes$code, c(1L, -(1:9)))
  expect_false(anyNA(codes$meaning) || anyDuplicated(codes$meaning) > 0)
  expect_identical(kzrv_meaning(c(-6, 1)), codes$meaning[c(7, 1)])
  expect_identical(kzrv_meaning(c(5, NA)), rep("unknown code", 2))
})

test_that("a value that is not a finite number makes a set invalid, -9", {
  expect_identical(kzrv_check(rep(NA_real_, 14)), -9L)
  expect_identical(kzrv_check(rep(NA, 14)), -9L)
  bad <- t(vapply(seq_len(14), function(i) replace(valid, i, c(NA, NaN, Inf, -Inf)[i %% 4 + 1]),
                  valid))
  colnames(bad) <- kzrv_quantities()
  expect_identical(kzrv_check(bad), rep(-9L, 14))
  res <- kzrv_solve(rbind(bad[3, ], valid))
  expect_identical(res$code, c(-9L, 1L))
  expect_identical(res$meaning[1], "a value is not a finite number")
  expect_identical(res$status, c("invalid", "root"))
  expect_true(is.nan(res$x[1]) && !is.nan(res$x[2]))
})

test_that("the legacy method is lib_kZRV's batch solver, bit for bit", {
  rows <- Filter(function(r) r$kind == "solve", library_values())
  expect_gt(length(rows), 0L)
  for (r in rows) {
    got <- kzrv_solve(r$inputs[1:14], tol = r$inputs[15])
    want <- r$outputs
    expect_true(same_bits(unlist(got[1, c("x", "pr", "pa", "prior")], use.names = FALSE), want),
                label = paste(r$inputs, collapse = " "))
  }
})

test_that("equilibria against mpmath", {
  tab <- reference_matrix("equilibrium_table.inc")
  res <- kzrv_solve(tab[, 1:14], tol = 1e-12)
  # Each residual takes two five-point bivariate probabilities (~1e-8 each).
  expect_lt(max(abs(res$x - tab[, 15])), 3e-7)
  expect_lt(max(abs(res$prior - tab[, 18])), 1e-15)
  expect_true(all(res$status == "root"))
  expect_lt(max(abs(res$residual)), 1e-9)
})

test_that("embedded oracles: a worked set, exchangeable a_A and w_A", {
  res <- kzrv_solve(valid, tol = 1e-12)
  expect_lt(abs(res$x - 0.6028886579474585), 2e-8)
  expect_lt(abs(res$prior - 0.5937378653423158), 1e-15)
  sym <- c(0.2, 0.1, 0.3, 0.3, 1.0, 0.4, 0.4, 0.1, 1.0, 0.0, 0.5, 0.2, 1.0, 0.3)
  s <- kzrv_solve(sym, tol = 1e-12)
  expect_lt(abs(s$x - 0.5), 1e-12)
  expect_identical(s$prior, 0.5)
  expect_true(is.nan(kzrv_residual(0, nan_at_zero_set)$residual))
  expect_false(kzrv_solve(valid)$nan_at_0)
})

test_that("sets keep their names as row names, when unique", {
  named <- rbind(first = valid, second = nan_at_zero_set)
  expect_identical(row.names(kzrv_solve(named)), c("first", "second"))
  expect_identical(row.names(kzrv_solve(rbind(a = valid, a = valid))), c("1", "2"))
  df <- as.data.frame(named)
  names(df) <- kzrv_quantities()
  expect_identical(row.names(kzrv_solve(df)), c("first", "second"))
})

test_that("every equilibrium of a set against mpmath", {
  rows <- reference("equilibria_table.inc")
  for (r in rows) {
    v <- r$values
    count <- v[15]
    want <- matrix(v[16:24], 3)[, seq_len(count), drop = FALSE]
    got <- kzrv_equilibria(v[1:14], tol = 1e-12)
    expect_identical(got$roots[1], as.integer(count))
    got <- got[got$root > 0L, ]
    expect_identical(nrow(got), as.integer(count))
    expect_lt(max(abs(got$x - want[1, ])), 5e-7)
    expect_identical(got$x, sort(got$x))
  }
})

test_that("the status tells a root from an end and from a jump", {
  never_acts <- replace(valid, 1, 1e300)   # s_A out of reach: pa = 0, r is NaN everywhere
  steps <- rbind(                          # v_A, w_A without variance: pr and pa are steps
    c(0.11, 0.47, -0.34, -0.02, 1e-300, 0, 0, 0, 1e-300, -0.26, -0.71, 1.25, 1.18, 0.35),
    c(-0.53, -0.69, 0.9, 0.57, 1e-300, 0, 0, 0, 1e-300, 0.13, -0.75, 0.1, 0.91, -0.81))
  zero_at_0 <- c(0.0, 2.0, 0.0, -0.5, 1.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 1.0, 1.0, 0.2)
  res <- kzrv_solve(rbind(valid, never_acts, steps, zero_at_0))
  expect_identical(res$status, c("root", "undefined", "jump", "jump", "root"))
  expect_true(is.nan(res$residual[2]) && res$nan_at_0[2])
  expect_true(all(abs(res$residual[3:4]) > 0.1))
  expect_identical(c(res$x[5], res$residual[5]), c(0, 0))
})

test_that("sets with NaN at 0 are solved on [2^-1022, 1], against mpmath", {
  z <- kzrv_solve(nan_at_zero_set, tol = 1e-12)
  expect_true(z$nan_at_0)
  expect_identical(z$status, "root")
  expect_lt(abs(z$x - nan_at_zero_root), 5e-7)
  tab <- reference_matrix("nan_at_zero_table.inc")
  res <- kzrv_solve(tab[, 1:14], tol = 1e-12)
  expect_true(all(res$nan_at_0) && all(res$status == "root"))
  expect_lt(max(abs(res$x - tab[, 15])), 5e-7)
  expect_lt(max(abs(res$prior - tab[, 18])), 1e-15)
})
