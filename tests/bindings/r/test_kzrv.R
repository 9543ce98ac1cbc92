# kzrv.R against the real built lib_kZRV.
#   Rscript tests/bindings/r/test_kzrv.R <kzrv.R to source> [source tree]
# KZRV_LIBRARY names the library (CTest sets it for the build tree; the
# installed-tree run leaves it unset).
args <- commandArgs(trailingOnly = TRUE)
source(args[1])
root <- if (length(args) >= 2) args[2] else "."

failures <- 0L
expect <- function(ok, what) {
  if (!isTRUE(ok)) {
    failures <<- failures + 1L
    cat("FAIL:", what, "\n")
  }
}
near <- function(got, want, tol) length(got) == length(want) && all(abs(got - want) <= tol)

case <- function(name, body) {
  tryCatch(body, error = function(e) expect(FALSE, paste(name, "raised", conditionMessage(e))))
}

read_inc <- function(name) {
  lines <- readLines(file.path(root, "tests", "reference", name))
  lines <- grep("^\\s*\\{", lines, value = TRUE)
  lapply(lines, function(l) {
    kind <- regmatches(l, regexpr("\"\\w+\"", l))
    body <- sub("^\\s*\\{\\s*(\"\\w+\",)?", "", sub("\\},\\s*$", "", l))
    list(kind = if (length(kind)) gsub("\"", "", kind) else "",
         values = as.numeric(strsplit(body, ",")[[1]]))
  })
}
host_values <- function(kind) {
  rows <- Filter(function(r) r$kind == kind, read_inc("host_values.inc"))
  do.call(rbind, lapply(rows, `[[`, "values"))
}

# msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
valid <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
# The validation cases of the C++ host tests, one a row, with their codes.
code_cases <- rbind(
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, -1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 0.3, NaN, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 2.0, NaN, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, NaN, 2.0, 2.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.9, 0.9, -0.9, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 0.0, 0.0, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 0.0, NaN, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, -1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5))
# A NaN makes a set invalid with code -9 before any other test.
case_codes <- c(1L, -1L, -9L, -9L, -9L, -6L, -7L, 1L, -9L, -7L)
colnames(code_cases) <- kzrv_parameters

# ---- the library's words ---------------------------------------------------
# kzrv.R spells the quantities and the meanings of the codes; they must be
# the library's tables, word for word and in order.
case("names and meanings as the library's tables", {
  table <- function(name, macro)
    grep(paste0("^", macro, "\\("), readLines(file.path(root, "model", "tables", name)),
         value = TRUE)
  q <- sub("^KZRV_QUANTITY\\(([^,]*),.*$", "\\1", table("quantities.inc", "KZRV_QUANTITY"))
  expect(length(q) == 14L && identical(kzrv_parameters, q), "the quantities of quantities.inc")
  codes <- table("codes.inc", "KZRV_CODE")
  value <- as.integer(sub("^KZRV_CODE\\([^,]*,[^,]*, *(-?[0-9]+),.*$", "\\1", codes))
  meaning <- sub("^[^\"]*\"(.*)\"\\)\\s*$", "\\1", codes)
  expect(length(value) >= 10L && identical(kzrv_codes$code, value), "the codes of codes.inc")
  for (i in seq_along(value))
    expect(identical(kzrv_codes$meaning[kzrv_codes$code == value[i]], meaning[i]),
           paste("the meaning of code", value[i]))
})

# ---- loading ---------------------------------------------------------------
case("loading", {
  env <- Sys.getenv("KZRV_LIBRARY", "")
  kzrv_load()
  if (nzchar(env)) {
    expect(identical(.kzrv$path, env), "KZRV_LIBRARY names the library")
  } else {
    expect(file.exists(kzrv_installed_library) &&
             identical(.kzrv$path, kzrv_installed_library), "the installed library is found")
    expect(file.exists(kzrv_installed_reentrant) &&
             identical(normalizePath(.kzrv$reentrant_path), normalizePath(kzrv_installed_reentrant)),
           "the installed libkzrv is found")
  }
  lib <- .kzrv$path
  expect(identical(.kzrv$reentrant_path, file.path(dirname(lib), paste0("libkzrv", .Platform$dynlib.ext))),
         "libkzrv is found beside lib_kZRV")
  kzrv_load(dirname(lib))
  expect(identical(normalizePath(.kzrv$path), normalizePath(lib)), "a directory argument")
  expect(inherits(try(kzrv_load(file.path(tempdir(), "none", "lib_kZRV.so")), silent = TRUE),
                  "try-error"), "a missing file is an error")
  expect(inherits(try(kzrv_load(lib, file.path(tempdir(), "none", "libkzrv.so")), silent = TRUE),
                  "try-error"), "a missing libkzrv is an error")
  kzrv_load(lib)
})

# ---- kernels ---------------------------------------------------------------
case("phi", {
  tab <- do.call(rbind, lapply(read_inc("phid_table.inc"), `[[`, "values"))
  z <- c(tab[, 1], -tab[, 1])
  want <- c(tab[, 2], tab[, 3])
  got <- kzrv_phi(z)
  expect(all(abs(got - want) <= 3e-16 + 1.5e-8 * want), "Phi against the mpmath table")
  expect(identical(kzrv_phi(c(0, Inf, -Inf)), c(0.5, 1, 0)), "Phi at 0 and the infinities")
  expect(is.nan(kzrv_phi(NaN)), "Phi passes NaN")
})

case("bvn", {
  tab <- host_values("bvn")
  expect(near(kzrv_bvn(tab[, 1], tab[, 2], tab[, 3]), tab[, 4], 2e-8), "bvn against mpmath")
  expect(identical(kzrv_cdfbvn(0, 0, 0), 0.25), "cdfbvn(0, 0, 0) is 1/4")
  expect(identical(kzrv_cdfbvn(c(0, 0.5), 0, 0.5),
                   c(kzrv_cdfbvn(0, 0, 0.5), kzrv_cdfbvn(0.5, 0, 0.5))), "recycling")
})

# ---- model -----------------------------------------------------------------
case("response and prior", {
  expect(abs(kzrv_pr(0.5, valid) - kzrv_phi(sqrt(2))) <= 1e-16, "pr worked example")
  expect(identical(kzrv_pr(c(0, 0.5), valid), c(1, kzrv_pr(0.5, valid))), "pr vectorised")
  s <- valid
  s[c(3, 4, 9, 8)] <- c(0, 1, 2, 1)
  phi1 <- Filter(function(r) r$values[1] == 1, read_inc("phid_table.inc"))[[1]]$values[2]
  expect(abs(kzrv_prior(s) - phi1) <= 3e-16, "prior worked example")
  expect(identical(kzrv_prior(rbind(valid, s)), c(kzrv_prior(valid), kzrv_prior(s))),
         "prior over a batch")
})

case("joint probabilities", {
  q <- c(0, 0.25, 1)
  pa <- kzrv_pc(q, valid) + kzrv_pf_numerator(q, valid)
  # At q = 0 A acts when v_A > s_A.
  expect(abs(pa[1] - kzrv_phi((valid[2] - valid[1]) / sqrt(valid[5]))) < 1e-7, "pa at q = 0")
  expect(all(pa <= 1), "pa is a probability")
})

case("validation codes", {
  codes <- kzrv_check(code_cases)
  expect(identical(codes, case_codes), paste("codes", toString(codes)))
  expect(identical(kzrv_meaning(-6L), "correlation of party B's v and w beyond +-1"), "meaning")
  one_by_one <- vapply(seq_len(nrow(code_cases)), function(i) kzrv_check(code_cases[i, ]), 0L)
  expect(identical(one_by_one, case_codes), "one set at a time")
  expect(identical(kzrv_check(matrix(numeric(0), 14, 0)), integer(0)), "an empty batch")
  na_set <- valid
  na_set[13] <- NA
  expect(identical(kzrv_check(na_set), -9L), "NA is not a finite number")
  expect(!anyNA(kzrv_meaning(case_codes)), "every code has a meaning")
})

case("batch with known equilibria", {
  tab <- host_values("eq")
  sets <- t(tab[, 1:14])
  res <- kzrv_solve(sets, tol = 1e-12)
  expect(is.data.frame(res) && nrow(res) == nrow(tab), "a data frame, one row a set")
  # Each residual takes two five-point bivariate probabilities (~1e-8 each).
  expect(near(res$x, tab[, 15], 2e-8), "x* against mpmath")
  expect(near(res$pr, tab[, 16], 2e-8), "pr(x*) against mpmath")
  expect(near(res$pa, tab[, 17], 5e-8), "pa(x*) against mpmath")
  expect(near(res$prior, tab[, 18], 1e-15), "prior against mpmath")
  expect(abs(res$x[4] - 0.5) < 1e-12 && res$prior[4] == 0.5, "exchangeable a_A, w_A: x* = 1/2")
  expect(all(res$code == 1L) && all(res$meaning == "admissible"), "all admissible")
  raw <- kzrv_solve_batch(sets, tol = 1e-12)
  expect(identical(unname(raw), unname(rbind(res$x, res$pr, res$pa, res$prior))),
         "the data frame is the library's batch")
})

case("an invalid set", {
  bad <- code_cases[6, ]
  batch <- rbind(valid, bad, valid)
  expect(all(kzrv_solve_batch(batch) == -1), "the library fills the batch with -1")
  res <- kzrv_solve(batch)
  expect(identical(res$code, c(1L, -6L, 1L)), "codes per set")
  expect(is.na(res$x[2]) && res$meaning[2] == kzrv_meaning(-6L), "the invalid row is NA")
  alone <- kzrv_solve(valid)
  expect(identical(res$x[c(1, 3)], rep(alone$x, 2)), "the valid sets are solved")
})

case("a permuted layout", {
  tab <- host_values("eq")
  sets <- tab[, 1:14]
  colnames(sets) <- kzrv_parameters
  plain <- kzrv_solve(sets, tol = 1e-12)
  shuffled <- sets[, rev(kzrv_parameters)]
  expect(identical(kzrv_solve(shuffled, tol = 1e-12), plain), "named columns in another order")
  expect(identical(kzrv_solve(as.data.frame(shuffled), tol = 1e-12), plain), "a data frame")
  expect(identical(kzrv_solve(t(shuffled), tol = 1e-12), plain), "named rows")
  expect(identical(kzrv_check(code_cases[, c(8, 3, 14, 1, 12, 5, 10, 7, 2, 13, 4, 9, 6, 11)]), case_codes), "codes, shuffled")
})

case("residual", {
  set <- host_values("eq")[2, 1:14]
  sol <- kzrv_solve(set, tol = 1e-12)
  r <- kzrv_eq_pfrc(c(0, sol$x), set)
  expect(identical(r$pr[2], sol$pr) && identical(r$pa[2], sol$pa), "pr, pa at x*")
  expect(abs(r$residual[2]) < 1e-9, "the residual vanishes at x*")
  expect(r$pr[1] == 1, "pr(0) = 1 when v_B is above c_B")
})

if (failures > 0L) {
  cat(failures, "failure(s)\n")
  quit(status = 1)
}
cat("all R host tests passed\n")
