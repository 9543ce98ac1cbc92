# Limits and correlations that reach every branch of the kernels: the
# tails, zero, the infinities, NaN, perfect and near-perfect correlation.
limits <- c(-Inf, -40, -8.5, -3, -1.25, -0.5, 0, 1e-300, 0.3, 1, 2.5, 7, 38, Inf, NaN)
corrs <- c(-1, -0.999, -0.95, -0.8, -0.3, 0, 0.2, 0.6, 0.8, 0.925, 0.9999, 1, NaN)
grid3 <- expand.grid(h = limits, k = limits, r = corrs)

one_at_a_time <- function(f, args)
  vapply(seq_len(nrow(args)), function(i) do.call(f, unname(as.list(args[i, ]))), 0)

test_that("kernels on vectors are the scalar kernels, bit for bit", {
  expect_true(same_bits(kzrv_phi(limits), vapply(limits, kzrv_phi, 0)))
  for (f in list(kzrv_bvn, kzrv_cdfbvn, kzrv_bvnd))
    expect_true(same_bits(f(grid3$h, grid3$k, grid3$r), one_at_a_time(f, grid3)))
  g6 <- expand.grid(h1 = c(-2, 0, 0.5, Inf), h2 = c(-1, 0.3, 3), h3 = c(-Inf, 0, 1.2),
                    r21 = c(-0.5, 0, 0.9), r31 = c(0.3, 1), r32 = c(-0.2, 0.6))
  expect_true(same_bits(do.call(kzrv_tvnd, unname(as.list(g6))), one_at_a_time(kzrv_tvnd, g6)))
})

test_that("kernels are lib_kZRV's, bit for bit, bvnd and tvnd their own", {
  rows <- library_values()
  kernels <- list(phid = kzrv_phi, cdfbvn = kzrv_cdfbvn, bvn = kzrv_bvn, bvnd = kzrv_bvnd,
                  tvnd = kzrv_tvnd)
  # kzrv_bvnd and kzrv_tvnd are libkzrv's refined routines, not bvnd_ and
  # tvnd_: within the two methods' bounds of each other.
  near <- c(bvnd = 6e-16, tvnd = 1e-15)
  seen <- 0L
  for (kind in names(kernels)) {
    of_kind <- Filter(function(r) r$kind == kind, rows)
    if (!length(of_kind)) next
    args <- do.call(rbind, lapply(of_kind, `[[`, "inputs"))
    want <- vapply(of_kind, `[[`, 0, "outputs")
    got <- do.call(kernels[[kind]], lapply(seq_len(ncol(args)), function(j) args[, j]))
    if (kind %in% names(near)) {
      ok <- !is.nan(got) & !is.nan(want)
      expect_true(any(ok), label = kind)
      expect_lt(max(abs(got[ok] - want[ok])), near[[kind]], label = kind)
    } else {
      expect_true(same_bits(got, want), label = kind)
    }
    seen <- seen + 1L
  }
  expect_identical(seen, length(kernels))
})

test_that("R's recycling and zero-length rules", {
  expect_identical(kzrv_cdfbvn(numeric(0), 1, 0.5), numeric(0))
  expect_identical(kzrv_bvnd(1:3, numeric(0), 0.5), numeric(0))
  expect_identical(kzrv_tvnd(0, 0, 0, 0, 0, numeric(0)), numeric(0))
  expect_identical(kzrv_phi(numeric(0)), numeric(0))
  expect_identical(kzrv_bvnd(c(0, 1, 2, 3), 0.5, c(0.1, 0.2)),
                   kzrv_bvnd(c(0, 1, 2, 3), c(0.5, 0.5, 0.5, 0.5), c(0.1, 0.2, 0.1, 0.2)))
  expect_warning(kzrv_bvn(1:3, 0, c(0.1, 0.2)), "not a multiple of shorter")
  expect_silent(kzrv_bvn(1:4, 0, c(0.1, 0.2)))
  m <- matrix(c(-1, 0, 1, 2), 2, dimnames = list(c("a", "b"), NULL))
  expect_identical(dim(kzrv_phi(m)), c(2L, 2L))
  expect_identical(dimnames(kzrv_cdfbvn(0, m, 0.3)), dimnames(m))
  expect_identical(names(kzrv_phi(c(lo = -1, hi = 1))), c("lo", "hi"))
  expect_identical(kzrv_phi(c(TRUE, FALSE)), kzrv_phi(c(1, 0)))
  expect_identical(kzrv_phi(-1:1), kzrv_phi(c(-1, 0, 1)))
})

# integer64 (bit64) holds its integers in the bits of doubles: kernels and
# the model read them as the integers they are (NA as NA) and return plain
# doubles, the results of the doubles they equal.
test_that("integer64 arguments are read as their integers", {
  skip_if_not_installed("bit64")
  d <- c(-2, 0, NA, 3)
  i64 <- bit64::as.integer64(d)
  expect_identical(kzrv_phi(i64), kzrv_phi(d))
  expect_identical(kzrv_bvn(i64, 0, 0.5), kzrv_bvn(d, 0, 0.5))
  expect_identical(kzrv_bvnd(0.1, i64, 0.5), kzrv_bvnd(0.1, d, 0.5))
  expect_identical(kzrv_cdfbvn(i64, i64, 0), kzrv_cdfbvn(d, d, 0))
  expect_identical(kzrv_tvnd(i64, 0, 1, 0.2, 0.3, bit64::as.integer64(0)),
                   kzrv_tvnd(d, 0, 1, 0.2, 0.3, 0))
  expect_identical(kzrv_pr(bit64::as.integer64(0:1), valid), kzrv_pr(c(0, 1), valid))
  expect_identical(kzrv_residual(bit64::as.integer64(1), valid), kzrv_residual(1, valid))
})

test_that("closed forms", {
  r <- c(-0.9, -0.5, 0, 0.3, 0.7, 0.99)
  expect_lt(max(abs(kzrv_bvnd(0, 0, r) - (0.25 + asin(r) / (2 * pi)))), 1e-15)
  expect_lt(max(abs(kzrv_bvn(0, 0, r) - (0.25 + asin(r) / (2 * pi)))), 2e-8)
  expect_lt(abs(kzrv_tvnd(0, 0, 0, 0.5, 0.5, 0.5) - 0.25), 1e-15)
  h <- c(-1.5, 0.2, 1)
  expect_lt(max(abs(kzrv_tvnd(h[1], h[2], h[3], 0, 0, 0) - prod(pnorm(h)))), 2e-15)
  expect_identical(kzrv_phi(c(0, Inf, -Inf)), c(0.5, 1, 0))
  expect_true(is.nan(kzrv_phi(NaN)))
  expect_identical(kzrv_cdfbvn(0, 0, 0), 0.25)
  expect_identical(kzrv_cdfbvn(c(0.4, -0.2), 0.1, 0.3), kzrv_bvn(c(-0.4, 0.2), -0.1, 0.3))
})

test_that("kernels against mpmath", {
  phi <- reference_matrix("phid_table.inc")
  want <- c(phi[, 2], phi[, 3])
  # phid's rational tail is good to 1.5e-8 relative beyond its split.
  expect_true(all(abs(kzrv_phi(c(phi[, 1], -phi[, 1])) - want) <= 3e-16 + 1.5e-8 * want))
  b <- reference_matrix("bvnd_table.inc")
  expect_lt(max(abs(kzrv_bvnd(b[, 1], b[, 2], b[, 3]) - b[, 4])), 1e-15)
  hv <- reference_matrix("host_values.inc", "bvn")
  expect_lt(max(abs(kzrv_bvn(hv[, 1], hv[, 2], hv[, 3]) - hv[, 4])), 2e-8)
  t3 <- reference_matrix("tvnd_table.inc")
  got <- kzrv_tvnd(t3[, 1], t3[, 2], t3[, 3], t3[, 4], t3[, 5], t3[, 6])
  expect_lt(max(abs(got - t3[, 7])), 1e-15)
})

test_that("NA and NaN arguments give NA and NaN", {
  for (f in list(kzrv_bvn, kzrv_cdfbvn, kzrv_bvnd)) {
    expect_identical(f(c(NA, 0, 0), c(0, NA, 0), c(0, 0, NA)), rep(NA_real_, 3))
    expect_true(all(is.nan(f(c(NaN, 0, 0), c(0, NaN, 0), c(0, 0, NaN)))))
  }
  # kzrv_bvnd(0, 0, NA) was 1/4 (a missing correlation read as 0).
  expect_identical(kzrv_bvnd(0, 0, NA), NA_real_)
  for (i in 1:6) {
    args <- as.list(c(0, 0, 0, 0.5, 0.5, 0.5))
    args[[i]] <- NA_real_
    expect_identical(do.call(kzrv_tvnd, args), NA_real_, label = paste("NA argument", i))
    args[[i]] <- NaN
    expect_true(is.nan(do.call(kzrv_tvnd, args)), label = paste("NaN argument", i))
  }
  expect_identical(kzrv_phi(NA), NA_real_)
})
