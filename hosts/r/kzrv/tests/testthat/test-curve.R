test_that("the residual curve holds the residual and the equilibria", {
  cv <- kzrv_curve(valid, points = 11)
  expect_s3_class(cv, "kzrv_curve")
  expect_identical(cv$curve, kzrv_residual(seq(0, 1, length.out = 11), valid))
  expect_identical(cv$equilibria, kzrv_equilibria(valid))
  expect_output(print(cv), "11 beliefs; 1 equilibria")
})

test_that("plot draws the curve to a PNG", {
  path <- Sys.getenv("KZRV_PLOT_PNG", "")
  if (!nzchar(path)) path <- tempfile(fileext = ".png")
  unlink(path)
  three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
  cv <- kzrv_curve(three)
  expect_identical(nrow(cv$equilibria), 3L)
  grDevices::png(path, width = 640, height = 480)
  expect_invisible(plot(cv, main = "three equilibria"))
  grDevices::dev.off()
  expect_true(file.exists(path))
  expect_gt(file.size(path), 0)
  # The PNG signature.
  expect_identical(readBin(path, "raw", 8L), as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)))
})

test_that("a curve with NaN at 0 is drawn without it", {
  cv <- kzrv_curve(nan_at_zero_set, points = 21)
  expect_true(is.nan(cv$curve$residual[1]))
  expect_lt(abs(cv$equilibria$x - nan_at_zero_root), 5e-7)
  grDevices::pdf(NULL)
  expect_invisible(plot(cv))
  grDevices::dev.off()
})
