x <- c(0, 1e-300, 0.1, 0.25, 0.5, 0.75, 0.999, 1)
sets <- rbind(valid, nan_at_zero_set, c(0.5, 0.3, -0.2, 0.4, 0.8, 0.2, -0.1, 0.3, 1.5, -0.5, 0.2, 0.6, 2.0, 0.4))

test_that("the model on vectors is the model at each point, bit for bit", {
  for (i in seq_len(nrow(sets))) {
    s <- sets[i, ]
    for (f in list(kzrv_pr, kzrv_pc, kzrv_pfn))
      expect_true(same_bits(f(x, s), vapply(x, f, 0, set = s)))
    r <- kzrv_residual(x, s)
    one <- do.call(rbind, lapply(x, kzrv_residual, set = s))
    expect_true(same_bits(r, one))
  }
  expect_true(same_bits(kzrv_prior(sets), unname(apply(sets, 1, kzrv_prior))))
})

test_that("the model is lib_kZRV's, bit for bit", {
  rows <- library_values()
  fun <- list(pr = function(v) kzrv_pr(v[1], v[-1]), pc = function(v) kzrv_pc(v[1], v[-1]),
              pfn = function(v) kzrv_pfn(v[1], v[-1]), prior = function(v) kzrv_prior(v),
              residual = function(v) unlist(kzrv_residual(v[1], v[-1])[-1], use.names = FALSE),
              check = function(v) as.double(kzrv_check(v)))
  seen <- character(0)
  for (r in rows) {
    f <- fun[[r$kind]]
    if (is.null(f)) next
    expect_true(same_bits(f(r$inputs), r$outputs), label = r$kind)
    seen <- union(seen, r$kind)
  }
  expect_setequal(seen, names(fun))
})

test_that("worked examples", {
  expect_lte(abs(kzrv_pr(0.5, valid) - pnorm(sqrt(2))), 1e-16)
  expect_identical(kzrv_pr(c(0, 0.5), valid), c(1, kzrv_pr(0.5, valid)))
  s <- valid
  s[c(3, 4, 9, 8)] <- c(0, 1, 2, 1)
  expect_lte(abs(kzrv_prior(s) - 0.8413447460685429), 3e-16)   # Phi(1)
  q <- c(0, 0.25, 1)
  pa <- kzrv_pc(q, valid) + kzrv_pfn(q, valid)
  # At q = 0 A acts when v_A > s_A.
  expect_lt(abs(pa[1] - pnorm((valid[2] - valid[1]) / sqrt(valid[5]))), 1e-7)
  expect_true(all(pa <= 1))
  sol <- kzrv_solve(valid, tol = 1e-12, method = "legacy", select = "bracket")
  r <- kzrv_residual(sol$x, valid)
  expect_identical(c(r$pr, r$pa), c(sol$pr, sol$pa))
  expect_lt(abs(r$residual), 1e-9)
})

test_that("joint probabilities against mpmath", {
  tab <- reference_matrix("joint_action_table.inc")
  pc <- vapply(seq_len(nrow(tab)), function(i) kzrv_pc(tab[i, 1], tab[i, 2:15]), 0)
  pfn <- vapply(seq_len(nrow(tab)), function(i) kzrv_pfn(tab[i, 1], tab[i, 2:15]), 0)
  # Five-point bivariate probabilities: errors of about 1e-8.
  expect_lt(max(abs(pc - tab[, 16])), 5e-8)
  expect_lt(max(abs(pfn - tab[, 17])), 5e-8)
})
