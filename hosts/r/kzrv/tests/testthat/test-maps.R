# kzrv_map as a translation of libkzrv's kzrv_map: the tables in the
# schema's fields, the counts of the region grid against the refined scan
# at cell centres away from the curves, a closed curve with its cusps, the
# refusals in the library's words, the valid region's edge, a plane without
# a fold, and the plot.
three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)

test_that("the tables have the schema's fields, and the grid counts the scan's roots", {
  m <- kzrv_map(three, list("maa", -3, 3), list("mcb", -3, 3), cells = 60)
  expect_s3_class(m, "kzrv_map")
  for (t in list(list("points", 4L), list("cusps", 5L), list("curves", 6L), list("regions", 7L)))
    expect_identical(names(m[[t[[1L]]]]), kzrv:::.fields(t[[2L]]))
  # A closed curve found from an interior line, with two cusps on it.
  expect_identical(m$curves$first_end, "closed")
  expect_identical(m$curves$found, "interior_line")
  expect_identical(nrow(m$cusps), 2L)
  expect_identical(m$points$curve, rep(0L, m$curves$points))
  # Cells whose eight neighbours count the same lie away from the curves:
  # there the grid's count is the number of roots of the scan.
  n <- 60L
  counts <- matrix(m$regions$count, nrow = n)
  inner <- which(sapply(seq_len(n * n), function(k) {
    i <- (k - 1L) %% n + 1L
    j <- (k - 1L) %/% n + 1L
    i > 1L && j > 1L && i < n && j < n && all(counts[(i - 1L):(i + 1L), (j - 1L):(j + 1L)] == counts[i, j])
  }))
  pick <- inner[unique(c(which(counts[inner] == 3L)[1:6], seq(1L, length(inner), length.out = 6L)))]
  pick <- pick[!is.na(pick)]
  sets <- t(sapply(pick, function(k) replace(three, c(3, 10), unlist(m$regions[k, 1:2]))))
  roots <- kzrv_equilibria(sets, method = "refined")
  found <- tapply(roots$roots, roots$row, `[`, 1L)
  expect_identical(as.integer(found), m$regions$count[pick])
  expect_true(any(m$regions$count[pick] == 3L))
  # The count at a point is its cell's.
  k <- pick[1L]
  expect_identical(kzrv_map_count(m, m$regions$theta1[k] + 0.01, m$regions$theta2[k] - 0.01),
                   as.double(m$regions$count[k]))
  expect_identical(kzrv_map_count(m, c(-4, 0), c(0, 4)), c(NA_real_, NA_real_))
})

test_that("refusals come in the library's words", {
  cases <- list(
    list(x = list("mcb", -1, 3), y = list("mcb", -2, 3), words = "the two quantities must differ"),
    list(x = list("mcb", 1, 1), y = list("mvb", -2, 3), words = "start and stop must differ"),
    list(x = list("mcb", -1, 3), y = list("mvb", -2, 3), cells = 0, words = "cells must be in 1..4000"),
    list(x = list("mcb", -1, 3), y = list("mvb", -2, 3), max_step = 1, words = "max_step must be in (0, 0.25]"),
    list(x = list("mcb", -1), y = list("mvb", -2, 3), words = "`x` must be list(quantity, start, stop)"),
    list(x = list("nothing", -1, 3), y = list("mvb", -2, 3), words = "names no quantity"))
  for (case in cases) {
    args <- c(list(three), case[names(case) != "words"])
    expect_error(do.call(kzrv_map, args), case$words, fixed = TRUE)
  }
})

test_that("curves stop at the valid region's edge, and a plane without a fold is one region", {
  m <- kzrv_map(three, list("svva", -1, 3), list("mcb", -3, 3), cells = 20)
  expect_true("left_valid_region" %in% c(m$curves$first_end, m$curves$last_end))
  invalid <- m$regions$count == -1L
  expect_true(any(invalid) && all(m$regions$theta1[invalid] < 0.5))
  expect_identical(kzrv_map_count(m, -0.9, 0), NA_real_)
  flat <- kzrv_map(three, list("msa", -0.01, 0.01), list("mva", -0.01, 0.01), cells = 5)
  expect_identical(nrow(flat$curves), 0L)
  expect_identical(unique(flat$regions$count), 1L)
  expect_output(print(flat), "no fold in the rectangle: one region, 1 equilibrium")
})

test_that("the plot draws the regions, the curves, the cusps and the set", {
  m <- kzrv_map(three, list("mcb", -1, 3), list("mvb", -2, 3), cells = 20)
  grDevices::pdf(NULL)
  grDevices::dev.control("enable")
  on.exit(grDevices::dev.off())
  expect_identical(plot(m), m)
  drawn <- vapply(recordPlot()[[1L]], function(e) {
    f <- e[[2L]][[1L]]
    if (is.list(f)) f$name else ""
  }, "")
  # The regions (an image), the curve, the cusp, the set and the legend's
  # marks (plotXY: lines and points), the legend's boxes and words.
  expect_identical(sum(drawn %in% c("C_image", "C_raster")), 1L)
  expect_gte(sum(drawn == "C_plotXY"), 4L)
  expect_true(all(c("C_rect", "C_text") %in% drawn))
})
