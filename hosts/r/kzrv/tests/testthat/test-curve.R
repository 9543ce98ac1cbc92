test_that("the residual curve holds the residual and the equilibria", {
  cv <- kzrv_curve(valid, points = 11)
  expect_s3_class(cv, "kzrv_curve")
  expect_identical(cv$curve, kzrv_residual((0:10) / 10, valid))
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

test_that("a curve by either method marks the roots of the same scan", {
  three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
  for (method in c("legacy", "refined")) {
    cv <- kzrv_curve(three, points = 11, method = method)
    expect_identical(cv$equilibria, kzrv_equilibria(three, method = method))
    expect_output(print(cv), "11 beliefs; 3 equilibria")
  }
  # The refined roots lie within the five-point method's error of the legacy ones.
  expect_lt(max(abs(kzrv_curve(three, method = "refined")$equilibria$x -
                    kzrv_curve(three)$equilibria$x)), 3e-7)
  # An invalid set is refused with its code and meaning, as on every surface.
  expect_error(kzrv_curve(code_cases[6, ], points = 5),
               paste0("`set` is invalid: code ", kzrv_check(code_cases[6, ]), ", "), fixed = TRUE)
})

test_that("the labels of close equilibria never overlap", {
  # Near the fold the two upper equilibria are close: labels at one offset
  # would cover each other.
  three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
  for (mcb in c(0.018, 0.02, -0.46)) {
    cv <- kzrv_curve(replace(three, 10, mcb))
    expect_identical(nrow(cv$equilibria), 3L)
    for (size in list(c(640, 480), c(300, 200))) {
      grDevices::png(tempfile(fileext = ".png"), width = size[1], height = size[2])
      b <- attr(plot(cv), "labels")
      grDevices::dev.off()
      expect_identical(sort(b$label), sort(sprintf("%.4f", cv$equilibria$x)))
      for (i in seq_len(nrow(b))) for (j in seq_len(i - 1L))
        expect_false(b$left[i] < b$right[j] && b$left[j] < b$right[i] &&
                       b$bottom[i] < b$top[j] && b$bottom[j] < b$top[i],
                     info = paste(mcb, b$label[i], b$label[j]))
    }
  }
})

test_that("a tibble stays a tibble, with its print, summary and plot", {
  skip_if_not_installed("tibble")
  t <- tibble::as_tibble(as.data.frame(rbind(valid, valid)))
  names(t) <- kzrv_quantities()
  t$id <- c("a", "b")
  for (res in list(kzrv_solve(t), kzrv_equilibria(t))) {
    expect_s3_class(res, "tbl_df")
    expect_identical(res$id, c("a", "b"))
    expect_output(print(res), "# A tibble: 2", fixed = TRUE)
    expect_output(print(summary(res)), "status:")
    grDevices::pdf(NULL)
    expect_invisible(plot(res))
    grDevices::dev.off()
  }
  expect_false(inherits(kzrv_solve(as.data.frame(t)), "tbl_df"))
})

test_that("as.data.frame gives the curve's points", {
  cv <- kzrv_curve(valid, points = 7)
  d <- as.data.frame(cv)
  expect_identical(d, cv$curve)
  expect_identical(names(d), c("x", "residual", "pr", "pa"))
  expect_identical(nrow(d), 7L)
})

test_that("autoplot draws the curve with ggplot2", {
  skip_if_not_installed("ggplot2")
  three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
  p <- ggplot2::autoplot(kzrv_curve(three, points = 21))
  expect_s3_class(p, "ggplot")
  built <- ggplot2::ggplot_build(p)
  marks <- built$data[[3]]
  expect_identical(nrow(marks), 3L)
  expect_identical(marks$x, kzrv_equilibria(three)$x)
  grDevices::pdf(NULL)
  print(p)
  grDevices::dev.off()
})

test_that("the refined curve is the refined residual, zero at the refined roots", {
  three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)
  cv <- kzrv_curve(three, points = 11, method = "refined")
  expect_identical(cv$curve, kzrv_residual((0:10) / 10, three, method = "refined"))
  expect_identical(names(cv$curve), c("x", "residual", "pr", "pa", "dr_dx"))
  x <- cv$equilibria$x
  # The refined residual vanishes at the refined roots; the legacy one
  # there is the five-point method's error away from 0.
  expect_lt(max(abs(kzrv_residual(x, three, method = "refined")$residual)), 1e-14)
  expect_gt(max(abs(kzrv_residual(x, three)$residual)), 1e-9)
  expect_error(kzrv_residual(0.5, three, method = "fine"), "method must be legacy or refined",
               fixed = TRUE)
})
