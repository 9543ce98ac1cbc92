q <- kzrv_quantities()
sets <- rbind(a = valid, b = code_cases[6, ], c = nan_at_zero_set)
colnames(sets) <- q

test_that("the quantities come in their standard order", {
  expect_identical(q, c("msa", "mva", "maa", "mwa", "svva", "svaa", "svwa", "sawa",
                        "swwa", "mcb", "mvb", "mwb", "svvb", "svwb"))
})

test_that("every form of a batch gives the same sets", {
  want <- kzrv_check(unname(sets))
  shuffle <- c(8, 3, 14, 1, 12, 5, 10, 7, 2, 13, 4, 9, 6, 11)
  forms <- list(
    "named columns" = sets,
    "named columns, shuffled" = sets[, shuffle],
    "named rows, shuffled" = t(sets[, shuffle]),
    "a data frame, shuffled" = as.data.frame(sets[, shuffle]),
    "a data frame with other columns" = cbind(id = 1:3, as.data.frame(sets), note = "x"),
    "14 columns" = unname(sets),
    "14 rows" = t(unname(sets)))
  for (f in names(forms)) expect_identical(kzrv_check(forms[[f]]), want, label = f)
  expect_identical(kzrv_check(valid), 1L)
  expect_identical(kzrv_check(setNames(valid, q)[rev(q)]), 1L)
  expect_identical(kzrv_check(as.integer(round(valid))), kzrv_check(round(valid)))
})

# integer64 (bit64) holds its integers in the bits of doubles: they are read
# as integers (NA as NA, code -9), the same sets as the doubles they equal.
test_that("integer64 columns are read as their integers", {
  skip_if_not_installed("bit64")
  whole <- data.frame(msa = c(0, 2, 1), mva = 0, maa = 0, mwa = c(0, -1, 0), svva = 1, svaa = 0,
                      svwa = 0, sawa = 0, swwa = c(1, 4, 1), mcb = 0, mvb = 1, mwb = 1, svvb = 1,
                      svwb = 0)
  wide <- whole
  for (name in c("msa", "mwa", "swwa")) wide[[name]] <- bit64::as.integer64(whole[[name]])
  wide$msa[3] <- NA
  whole$msa[3] <- NA
  got <- kzrv_solve(wide)
  expect_identical(got$code, c(1L, 1L, -9L))
  expect_identical(got, kzrv_solve(whole))
  one <- bit64::as.integer64(unlist(whole[1, ]))
  names(one) <- names(whole)
  expect_identical(kzrv_check(one[rev(seq_along(one))]), 1L)
  by_row <- bit64::as.integer64(as.matrix(whole[1:2, ]))
  dim(by_row) <- c(2L, 14L)
  colnames(by_row) <- names(whole)
  expect_identical(kzrv_check(by_row), c(1L, 1L))
})

test_that("empty batches are empty", {
  expect_identical(kzrv_check(matrix(numeric(0), 0, 14)), integer(0))
  expect_identical(kzrv_check(matrix(numeric(0), 14, 0)), integer(0))
  expect_identical(kzrv_check(as.data.frame(sets)[0, ]), integer(0))
  expect_identical(nrow(kzrv_solve(as.data.frame(sets)[0, ])), 0L)
})

test_that("ambiguous or incomplete batches are refused, naming the argument", {
  df <- as.data.frame(sets)
  twice <- cbind(df, df["msa"])
  bad <- list(
    list(twice, "`x` has more than one column named msa"),
    list(df[, -3], "`x` has no column named maa"),
    list(df[, -(1:2)], "`x` has no column named msa, mva"),
    list(data.frame(a = 1:3), "`x` must have the columns msa, mva"),
    list(transform(df, mcb = as.character(mcb)), "`x` column mcb must hold numbers"),
    list(matrix(0, 14, 14), "`x` is 14 x 14"),
    list(matrix(0, 3, 13), "`x` must have 14 columns .* or 14 rows"),
    list(valid[-1], "`x` must have 14 values"),
    list(c(valid, 1), "`x` must have 14 values"),
    list(as.character(valid), "`x` must hold numbers"),
    list(array(0, c(14, 1, 1)), "`x` must be a vector, a matrix or a data frame"),
    list(setNames(valid, c(q[-2], "msa")), "`x` has no element named mva"),
    list(sets[, c(1:13, 13)], "`x` has no column named svwb"))
  if (requireNamespace("bit64", quietly = TRUE))
    bad <- c(bad, list(list(transform(df, msa = bit64::as.integer64("9007199254740993")),
                            "`x` column msa holds the integer64 value 9007199254740993, which no double holds exactly")))
  for (b in bad) expect_error(kzrv_check(b[[1]]), b[[2]], label = b[[2]])
  expect_error(kzrv_pr(0.5, sets), "`set` must be one parameter set")
  expect_error(kzrv_curve(sets), "`set` must be one parameter set")
})

# Names that are there but name no quantity are an error that names them:
# never read as if the values were unnamed (upper-case names would solve
# the sets in their written order, reversed ones as the wrong quantities).
test_that("misnamed sets are refused, naming the names", {
  upper <- sets
  colnames(upper) <- toupper(q)
  reversed <- upper[, rev(toupper(q))]
  typo <- sets
  colnames(typo)[1] <- "mas"
  frame <- as.data.frame(sets)
  names(frame)[4] <- "mwA"
  bad <- list(
    list(upper, "`x` has columns named MSA, MVA, MAA, MWA, SVVA, ..., which name no quantity"),
    list(reversed, "`x` has columns named SVWB, SVVB, MWB, MVB, MCB, ..., which name no quantity"),
    list(t(upper), "`x` has rows named MSA, MVA"),
    list(setNames(valid, toupper(q)), "`x` has elements named MSA, MVA"),
    list(setNames(valid, paste0(q, "_a")), "`x` has elements named msa_a"),
    list(typo, "`x` has no column named msa (columns named mas name no quantity)"),
    list(t(typo), "`x` has no row named msa (rows named mas name no quantity)"),
    list(frame, "`x` has no column named mwa"))
  for (b in bad) {
    expect_error(kzrv_solve(b[[1]]), b[[2]], fixed = TRUE, label = b[[2]])
    expect_error(kzrv_check(b[[1]]), b[[2]], fixed = TRUE, label = b[[2]])
  }
  # Set names on the other dimension are no quantities' names and stay allowed.
  by_column <- t(unname(sets))
  colnames(by_column) <- c("a", "b", "c")
  expect_identical(kzrv_check(by_column), kzrv_check(unname(sets)))
  expect_identical(row.names(kzrv_solve(`rownames<-`(unname(sets), c("a", "b", "c")))),
                   c("a", "b", "c"))
})

test_that("a data frame column that is a matrix is refused", {
  df <- as.data.frame(sets)
  df$mcb <- cbind(df$mcb, df$mcb)
  expect_error(kzrv_solve(df), "`x` column mcb must be a vector, one value a set (it has 2 columns)",
               fixed = TRUE)
  expect_error(kzrv_equilibria(df), "`x` column mcb must be a vector", fixed = TRUE)
  expect_identical(nrow(df), 3L)
})
