# The results are the library's schema, the same on every surface: the
# columns of a solve and of a scan in their order after the carried
# columns of the input, a row a set (solve) or a root (scan).
solve_fields <- c("row", "x", "pr", "pa", "prior", "residual", "dr_dx", "log_pa", "log1m_pa",
                  "log_pr", "log1m_pr", "status", "code", "meaning", "sign_change", "nan_at_0")
equilibria_fields <- c("row", "roots", "root", "x", "pr", "pa", "prior", "residual", "dr_dx",
                       "log_pa", "log1m_pa", "log_pr", "log1m_pr", "status", "code", "meaning",
                       "nan_at_0", "roots_missed")
q <- kzrv_quantities()
sens_fields <- c(paste0("dx_d", q), paste0("dpr_d", q), paste0("dpa_d", q))
three <- c(1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98)

# A data frame as a reader keeps one: an id and a region around the sets.
frame <- function(sets) {
  d <- as.data.frame(sets)
  names(d) <- q
  row.names(d) <- NULL
  cbind(id = seq_len(nrow(d)) * 10L, d[, 1:5], region = c("north", "south", "east")[seq_len(nrow(d))],
        d[, 6:14], stringsAsFactors = FALSE)
}

test_that("solve: the schema's columns after the carried ones, a row a set", {
  d <- frame(rbind(valid, code_cases[6, ], three))
  res <- kzrv_solve(d)
  expect_s3_class(res, c("kzrv_solution", "data.frame"), exact = TRUE)
  expect_identical(names(res), c("id", "region", solve_fields))
  expect_identical(res$id, c(10L, 20L, 30L))
  expect_identical(res$region, c("north", "south", "east"))
  expect_identical(res$row, 1:3)
  expect_identical(as.data.frame(res)[solve_fields],
                   as.data.frame(kzrv_solve(as.matrix(d[q]))))
  expect_identical(names(kzrv_solve(d, method = "refined", sensitivities = TRUE)),
                   c("id", "region", solve_fields, sens_fields))
  expect_identical(vapply(as.data.frame(res)[solve_fields], typeof, ""),
                   c(row = "integer", x = "double", pr = "double", pa = "double",
                     prior = "double", residual = "double", dr_dx = "double", log_pa = "double",
                     log1m_pa = "double", log_pr = "double", log1m_pr = "double",
                     status = "character",
                     code = "integer", meaning = "character", sign_change = "logical",
                     nan_at_0 = "logical"))
  # Row names are kept; the carried columns keep their values, factors included.
  row.names(d) <- c("a", "b", "c")
  d$region <- factor(d$region)
  res <- kzrv_solve(d)
  expect_identical(row.names(res), c("a", "b", "c"))
  expect_identical(res$region, d$region)
  # A carried column with the name of a result column would be ambiguous.
  expect_error(kzrv_solve(cbind(d, status = "x")),
               "`x` has columns named status beside its quantities", fixed = TRUE)
})

test_that("equilibria of a batch: a row a root keyed by row, a set without roots one row", {
  d <- frame(rbind(valid, code_cases[6, ], three))
  e <- kzrv_equilibria(d)
  expect_s3_class(e, c("kzrv_equilibria", "data.frame"), exact = TRUE)
  expect_identical(names(e), c("id", "region", equilibria_fields))
  expect_identical(e$row, c(1L, 2L, 3L, 3L, 3L))
  expect_identical(e$id, c(10L, 20L, 30L, 30L, 30L))
  expect_identical(e$roots, c(1L, 0L, 3L, 3L, 3L))
  expect_identical(e$root, c(1L, 0L, 1L, 2L, 3L))
  expect_identical(e$status, c("root", "invalid", "root", "root", "root"))
  expect_identical(e$code, c(1L, -6L, 1L, 1L, 1L))
  expect_true(is.nan(e$x[2]) && is.nan(e$residual[2]) && is.nan(e$prior[2]))
  # Each set's rows are its own scan's.
  for (j in 1:3) {
    one <- as.data.frame(kzrv_equilibria(as.matrix(d[j, q])))
    mine <- as.data.frame(e)[e$row == j, equilibria_fields]
    one$row <- j
    row.names(one) <- row.names(mine) <- NULL
    expect_identical(mine, one)
  }
  # Named sets: the names of each root's set, made unique.
  expect_identical(row.names(kzrv_equilibria(rbind(a = valid, b = three))),
                   c("a", "b", "b.1", "b.2"))
  with <- kzrv_equilibria(d, method = "refined", sensitivities = TRUE)
  expect_identical(names(with), c("id", "region", equilibria_fields, sens_fields))
  expect_true(all(is.nan(unlist(with[with$row == 2L, sens_fields]))))
  expect_true(all(is.finite(unlist(with[with$row != 2L, sens_fields]))))
  # A set without roots that is valid: its prior, status end or undefined.
  none <- kzrv_equilibria(replace(valid, 1, 1e300))
  expect_identical(c(none$roots, none$root), c(0L, 0L))
  expect_identical(none$status, "undefined")
  expect_identical(none$prior, kzrv_prior(valid))
})

test_that("a set with more rows than the room left is written whole by a later call", {
  # The batch's rows outgrow the room for one row a set; a set alone has
  # room for one row and is asked again with room for its three.
  batch <- rbind(three, valid, three, code_cases[6, ])
  for (m in c("legacy", "refined")) {
    want <- kzrv_equilibria(batch, method = m, sensitivities = m == "refined")
    expect_identical(want$row, c(1L, 1L, 1L, 2L, 3L, 3L, 3L, 4L))
    alone <- kzrv_equilibria(three, method = m, sensitivities = m == "refined")
    for (f in setdiff(names(alone), "row"))
      expect_identical(alone[[f]], want[[f]][want$row == 3L], label = paste(m, f))
  }
})

test_that("results do not depend on the threads or the blocks of a call", {
  # More sets than a block of the solve on one thread (65536) and of the
  # scan (1024 a block on one thread).
  base <- rbind(valid, code_cases[6, ], nan_at_zero_set, three, code_cases[1, ])
  batch <- base[rep(seq_len(nrow(base)), length.out = 65536 + 7), ]
  rownames(batch) <- NULL
  all <- kzrv_solve(batch, threads = 0)
  expect_identical(kzrv_solve(batch, threads = 1), all)
  one <- kzrv_solve(base)
  at <- c(1:5, 65530:65543)
  want <- as.data.frame(one)[(at - 1) %% 5 + 1, -1]
  row.names(want) <- NULL
  got <- as.data.frame(all)[at, -1]
  row.names(got) <- NULL
  expect_identical(got, want)
  # Every form of the batch is read alike, across the tiles of its reading.
  part <- batch[1:1000, ]
  colnames(part) <- q
  shuffle <- c(8, 3, 14, 1, 12, 5, 10, 7, 2, 13, 4, 9, 6, 11)
  want <- kzrv_solve(unname(part))
  expect_identical(kzrv_solve(part[, shuffle]), want)
  expect_identical(kzrv_solve(t(part[, shuffle])), want)
  expect_identical(kzrv_solve(as.data.frame(part[, shuffle])), want)
  scan_batch <- batch[1:(8192 + 9), ]
  e <- kzrv_equilibria(scan_batch, threads = 3)
  expect_identical(kzrv_equilibria(scan_batch, threads = 1), e)
  per_base <- as.vector(table(kzrv_equilibria(base)$row))
  expect_identical(as.vector(table(e$row)), rep(per_base, length.out = 8192 + 9))
  expect_gte(kzrv_thread_count(0), 1L)
  expect_identical(kzrv_thread_count(1), 1L)
})

test_that("empty batches give the schema's columns and no rows", {
  empty <- frame(rbind(valid))[0, ]
  s <- kzrv_solve(empty)
  expect_identical(names(s), c("id", "region", solve_fields))
  expect_identical(nrow(s), 0L)
  e <- kzrv_equilibria(matrix(numeric(0), 0, 14))
  expect_identical(names(e), equilibria_fields)
  expect_identical(nrow(e), 0L)
})

test_that("print, format and summary of the results", {
  res <- kzrv_solve(rbind(valid, code_cases[6, ], valid))
  expect_output(print(res), "kzrv solution: 3 sets \\(1 invalid, 2 root\\)")
  expect_output(print(res), "admissible")
  expect_identical(format(res), format(as.data.frame(res)))
  s <- summary(res)
  expect_s3_class(s, "summary.kzrv_solution")
  expect_identical(as.vector(s$status[c("root", "invalid")]), c(2L, 1L))
  expect_identical(s$code$code, c(1L, -6L))
  expect_identical(s$code$rows, c(2L, 1L))
  expect_output(print(s), "correlation of party B's v and w beyond")
  e <- kzrv_equilibria(rbind(three, code_cases[6, ]))
  expect_output(print(e), "kzrv equilibria: 3 roots of 2 sets \\(1 invalid\\)")
  # Still a data frame: subsetting, merging, as.data.frame.
  expect_identical(class(as.data.frame(res)), "data.frame")
  expect_identical(res[res$status == "root", "x"], rep(res$x[1], 2))
  expect_output(print(res[, c("x", "code")]), "kzrv solution: 3 sets")
  m <- merge(data.frame(row = 1:3, w = c(1, 2, 3)), res[, c("row", "x")])
  expect_identical(nrow(m), 3L)
})

test_that("the package is the library's version", {
  want <- Sys.getenv("KZRV_PROJECT_VERSION", "")
  if (!nzchar(want)) skip("KZRV_PROJECT_VERSION is not set")
  expect_identical(as.character(utils::packageVersion("kzrv")), want)
})
