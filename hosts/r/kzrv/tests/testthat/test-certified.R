# The certified scan (libkzrv_certified, where the package was built with
# Arb): its items against the exact model's roots (mpmath, the table of
# tests/reference/gen_certified.py), one row an item in the library's
# certified table.
skip_if_not(.certified_built(), "kzrv was built without Arb: no certified scan")

certified_fields <- c("row", "items", "item", "x_lower", "x_upper", "kind", "sign_lower",
                      "sign_upper", "code", "meaning")
# Three roots, the smallest where pa is about 1e-13, the largest 6.9e-12 below 1.
three_roots <- c(0.89923313306326591, -0.96207215680165703, -0.78548929292080993,
                 -0.67118341190644015, 0.4262131213739791, -0.58541563562861887,
                 -0.10871519153854174, 0.16924836428479631, 0.11333702945184335,
                 0.26400253537128537, 0.59888274213239456, -0.46438693436273981,
                 1.0058176437810424, 0.63547089219724329)

test_that("certified: three simple items holding the exact roots; an invalid set, its code", {
  d <- data.frame(id = c("a", "b"), rbind(three_roots, replace(three_roots, 14, 2)))
  names(d)[-1] <- kzrv_quantities()
  res <- kzrv_equilibria(d, certified = TRUE)
  expect_s3_class(res, "data.frame")
  expect_identical(names(res), c("id", certified_fields))
  expect_identical(res$row, c(1L, 1L, 1L, 2L))
  expect_identical(res$items, c(3L, 3L, 3L, 0L))
  expect_identical(res$item, c(1L, 2L, 3L, 0L))
  expect_identical(res$kind, c(rep("simple", 3), NA))
  exact <- c(5.747545042761954e-09, 0.25372051263376405, 0.9999999999931299)
  expect_true(all(res$x_lower[1:3] <= exact & exact <= res$x_upper[1:3]))
  expect_true(all(res$x_upper[1:3] - res$x_lower[1:3] <= 1e-12))
  # r rises through the first and last roots and falls through the middle one.
  expect_identical(res$sign_lower[1:3], c(-1L, 1L, -1L))
  # Printed and summarised as the other results: items by kind, codes.
  expect_s3_class(res, "kzrv_certified")
  expect_output(print(res), "kzrv certified: 3 items of 2 sets (3 simple)", fixed = TRUE)
  expect_output(print(summary(res)), "kind of item:")
  expect_output(print(summary(res)), kzrv_meaning(-6), fixed = TRUE)
  expect_identical(res$sign_upper[1:3], c(1L, -1L, 1L))
  expect_identical(res$code, c(1L, 1L, 1L, -6L))
  expect_identical(res$meaning, kzrv_meaning(res$code))
  expect_true(all(is.nan(c(res$x_lower[4], res$x_upper[4]))))
  expect_identical(c(res$sign_lower[4], res$sign_upper[4]), c(2L, 2L))
  expect_identical(names(kzrv_equilibria(three_roots, certified = TRUE, threads = 1)),
                   certified_fields)
})

test_that("certified: every root, root at 0 and jump of the exact model's table", {
  kinds <- c("simple", "at_zero", "jump")
  rows <- reference("certified_table.inc")
  sets <- do.call(rbind, lapply(rows, function(r) r$values[1:14]))
  res <- kzrv_equilibria(sets, certified = TRUE)
  for (j in seq_along(rows)) {
    v <- rows[[j]]$values
    want <- matrix(v[16:24], nrow = 3)[, seq_len(v[15]), drop = FALSE]
    got <- res[res$row == j, ]
    expect_identical(got$kind, kinds[want[1, ] + 1], info = j)
    expect_true(all(got$x_lower <= want[3, ] & want[2, ] <= got$x_upper), info = j)
  }
})

test_that("certified: the options of the other scan are refused, in the library's words", {
  expect_error(kzrv_equilibria(three_roots, certified = TRUE, method = "refined"),
               "method does not apply to the certified scan", fixed = TRUE)
  expect_error(kzrv_equilibria(three_roots, certified = TRUE, sensitivities = TRUE),
               "sensitivities does not apply to the certified scan", fixed = TRUE)
  expect_error(kzrv_equilibria(three_roots, max_intervals = 10),
               "max_intervals applies to the certified scan only", fixed = TRUE)
  expect_error(kzrv_equilibria(three_roots, certified = TRUE, max_seconds = -1),
               "max_seconds must be a finite number >= 0 (0: no time limit)", fixed = TRUE)
  expect_error(kzrv_equilibria(three_roots, certified = TRUE, max_intervals = 0),
               "max_intervals must be >= 1", fixed = TRUE)
  # A budget too small to decide leaves the interval unresolved, not a gap.
  small <- kzrv_equilibria(three_roots, certified = TRUE, max_intervals = 1)
  expect_identical(small$kind, "unresolved")
  expect_identical(c(small$x_lower, small$x_upper), c(0, 1))
})
