# kzrv_branches as a translation of libkzrv's kzrv_branches: the columns
# and their names, the branches of the fold the library's own test knows
# (tests/capi/branches_test.cpp), the call again on overflow, the
# refusals, and the plots.
three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)

test_that("the points, folds and branches of a fold, with their columns", {
  b <- kzrv_branches(three, "mcb", -0.3, 0.3)
  expect_s3_class(b, "kzrv_branches")
  p <- b$points
  expect_identical(names(p), c("mcb", "x", "pr", "pa", "dr_dx", "branch", "stable"))
  expect_identical(names(b$folds), c("mcb", "x", "branch", "next_branch"))
  expect_identical(names(b$branches), c("branch", "status", "found", "mcb_first", "mcb_end",
                                        "first_point", "points", "previous"))
  br <- b$branches
  expect_identical(br$status, c("complete", "fold", "reached_start"))
  expect_identical(br$found, rep("start_scan", 3L))
  # The library's numbers, as on every surface: branches from 0, -1 for
  # no previous branch, first_point a position in the points from 0.
  expect_identical(br$branch, 0:2)
  expect_identical(br$previous, c(-1L, -1L, 1L))
  expect_identical(unlist(b$folds[c("branch", "next_branch")], use.names = FALSE), 1:2)
  expect_identical(br$mcb_end, c(0.3, b$folds$mcb, -0.3))
  expect_identical(br$first_point, c(0L, cumsum(br$points)[-3L]))
  # Each branch's points consecutive, the first at its first theta.
  expect_identical(p$branch, rep(br$branch, br$points))
  expect_identical(p$mcb[br$first_point + 1L], br$mcb_first)
  # The fold is the last point of branch 1 and the first of branch 2.
  ends <- p[c(max(which(p$branch == 1L)), min(which(p$branch == 2L))), c("mcb", "x")]
  expect_identical(unlist(ends[1, ]), unlist(b$folds[1, c("mcb", "x")]))
  expect_identical(unlist(ends[2, ]), unlist(b$folds[1, c("mcb", "x")]))
  # Columns in their place: pr is the model's at each point's (mcb, x),
  # stable the library's |1 - dr/dx| < 1.
  pr <- mapply(function(theta, x) kzrv_pr(x, replace(three, 10, theta)), p$mcb, p$x)
  expect_lt(max(abs(pr - p$pr)), 1e-13)
  expect_identical(p$stable, abs(1 - p$dr_dx) < 1)
  expect_true(any(!p$stable[p$branch == 1L]))
  expect_true(all(p$x >= 0 & p$x <= 1))
})

test_that("a first call with too little room is called again: the same bits", {
  m <- as.double(three)
  q <- match("mcb", kzrv_quantities())
  o <- c(1e-12, 0.01, 1e5, 1000, 8)
  grown <- kzrv:::.branches_call(m, q, c(-1, 1), o, room = c(1, 0, 0))
  roomy <- kzrv:::.branches_call(m, q, c(-1, 1), o, room = c(1e4, 8, 8))
  expect_identical(grown, roomy)
  expect_identical(grown$counts, c(length(grown$points$x), 2, 3))
  expect_identical(kzrv:::.branches_result(grown, "mcb", c(-1, 1), m),
                   kzrv_branches(three, "mcb", -1, 1))
  # Options in their place: another max_step gives other points.
  expect_false(identical(kzrv_branches(three, "mcb", -1, 1, max_step = 0.05)$points,
                         kzrv_branches(three, "mcb", -1, 1)$points))
})

test_that("the quantity moves where a named set holds it", {
  named <- setNames(three, kzrv_quantities())
  expect_identical(kzrv_branches(rev(named), "svwb", -0.999, -0.9),
                   kzrv_branches(three, "svwb", -0.999, -0.9))
})

test_that("a range beyond the valid region ends branches there", {
  b <- kzrv_branches(three, "svwb", -0.98, -1.2)
  ends <- b$branches[b$branches$status == "left_valid_region", ]
  expect_gt(nrow(ends), 0L)
  expect_true(all(ends$svwb_end >= -1))
  expect_true(all(b$points$svwb >= -1))
})

test_that("refusals name the argument", {
  q <- paste(kzrv_quantities(), collapse = ", ")
  expect_error(kzrv_branches(three, "MCB", 0, 1),
               paste0("`quantity` \"MCB\" names no quantity; the quantities are ", q), fixed = TRUE)
  expect_error(kzrv_branches(three, 10, 0, 1), "`quantity` must be a single string", fixed = TRUE)
  range_words <- "start and stop must differ and be finite, and so must stop - start"
  refused <- list(list(list(start = 0, stop = 0), range_words),
                  list(list(start = NaN), range_words),
                  list(list(stop = Inf), range_words),
                  list(list(tol = 0), "tol must be in [1e-14, 1e-3]"),
                  list(list(max_step = 2), "max_step must be in (0, 1]"),
                  list(list(max_points = 0), "max_points must be >= 1"),
                  list(list(grid = 0), "grid must be >= 1"),
                  list(list(scans = 65), "scans must be in 0..64"))
  for (r in refused) {
    args <- modifyList(list(set = three, quantity = "mcb", start = -0.3, stop = 0.3), r[[1]])
    expect_error(do.call(kzrv_branches, args), r[[2]], fixed = TRUE)
  }
  expect_error(kzrv_branches(three, "mcb", 0, 1, grid = 1.5), "`grid` must be a single whole number")
  expect_error(kzrv_branches(c(three, 1), "mcb", 0, 1), "`set`")
})

test_that("a set invalid at `start` is an error with the code and its meaning", {
  expect_error(kzrv_branches(three, "svaa", 0.95, 0),
               paste0("`set` is invalid at svaa = 0.95: code -7, ", kzrv_meaning(-7)), fixed = TRUE)
  expect_error(kzrv_branches(replace(three, 12, NA), "mcb", 0, 1),
               paste0("code -9, ", kzrv_meaning(-9)), fixed = TRUE)
  # The moving quantity's own NA is replaced by `start`.
  parts <- c("points", "folds", "branches")
  expect_identical(kzrv_branches(replace(three, 10, NA), "mcb", -0.3, 0.3)[parts],
                   kzrv_branches(three, "mcb", -0.3, 0.3)[parts])
})

test_that("print, summary and plot; no equilibrium at `start`", {
  b <- kzrv_branches(three, "mcb", -1, 1)
  expect_output(print(b), "kzrv branches of mcb from -1 to 1: 3 branches, 2 folds")
  expect_output(print(summary(b)), "points by stability")
  path <- tempfile(fileext = ".png")
  grDevices::png(path, width = 640, height = 480)
  expect_invisible(plot(b))
  grDevices::dev.off()
  expect_gt(file.size(path), 0)
  # B's response underflows and A, its v without variance below its
  # threshold, never acts at weight 0: r is NaN, no equilibrium.
  none <- kzrv_branches(replace(three, c(5, 6, 7, 10), c(0, 0, 0, 100)), "mwb", 1, 2)
  expect_false(none$start_found)
  expect_identical(nrow(none$branches), 0L)
  expect_output(print(none), "0 branches, 0 folds, 0 points (no equilibrium at mwb = 1)", fixed = TRUE)
  grDevices::pdf(NULL)
  expect_invisible(plot(none))
  grDevices::dev.off()
})

test_that("autoplot draws the branches with ggplot2", {
  skip_if_not_installed("ggplot2")
  b <- kzrv_branches(three, "mcb", -1, 1)
  built <- ggplot2::ggplot_build(ggplot2::autoplot(b))
  expect_identical(built$data[[2]]$x, b$folds$mcb)
  expect_identical(sort(unique(built$data[[1]]$linetype)), c("dashed", "solid"))
  expect_identical(built$plot$labels$x, "mcb")
})
