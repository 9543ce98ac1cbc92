# kzrv.R - lib_kZRV from R, through dyn.load and .C.
#
# An example for R sessions that load the library file itself; the R
# package kzrv (hosts/r/kzrv) is the way to use the library from R.
#
#   source("kzrv.R")
#   kzrv_load()                      # or kzrv_load("/path/to/lib_kZRV.so")
#   kzrv_solve(psets, tol = 1e-10)   # a data frame: x, pr, pa, prior, code, meaning
#
# Two libraries are loaded: lib_kZRV, which solves and computes, and
# libkzrv, its reentrant companion, for the validation codes.  lib_kZRV is
# found from the path argument, else the environment variable KZRV_LIBRARY,
# else the library this file was installed with, else the dynamic loader's
# search path.  libkzrv is found from the argument `reentrant`, else the
# environment variable KZRV_REENTRANT_LIBRARY, else beside the lib_kZRV just
# loaded, else where this file was installed with it, else on the loader's
# search path.
#
# Parameter sets.  A set is 14 numbers in the order of kzrv_parameters, or
# named by those names in any order.  A batch is a matrix with 14 rows (one
# set a column) or 14 columns (one set a row), or a data frame with one set
# a row; names, where present, decide which value is which, so a batch laid
# out in another order is reordered here to the library's default layout.
# kzrv_load() writes that default layout into lib_kZRV's index registry
# (init_kzrv_dll__); the registry itself is data, which .C cannot reach.
# libkzrv takes the layout as an argument, and gets the default one.
#
# What .C can and cannot do.  .C passes every argument by address (doubles,
# integers as 32-bit) and returns the arguments, never the routine's own
# result.  So the routines that hand back their value as the result --
# isok_pset__, the kernels bvnd and tvnd, phid_ -- are out of reach, and so
# are zeroin_, adoned_ and krnrdd_ (they take a function) and
# eigen_MP_kaiser_ (it takes array views).  What this file offers instead:
#   - Phi through phid_test__, the five-point bivariate method through
#     get_cdfbvn__ (P(X > h, Y > k) = cdfbvn(-h, -k, r));
#   - the validation codes of a batch through libkzrv's kzrv_validate_sets,
#     which writes them into an argument (isok_pset__'s codes, except that
#     a set with a value that is not a finite number gets -9).
# Run one batch at a time: lib_kZRV's working set is process-wide.

kzrv_installed_library <- ""
kzrv_installed_reentrant <- ""

# The library's words for the quantities and the validation codes.  .C
# cannot take a routine's returned string (kzrv_quantity_name,
# kzrv_code_meaning), so they are spelled here as the library's tables
# (model/tables/quantities.inc, codes.inc) spell them, and
# tests/bindings/r/test_kzrv.R compares the two.
kzrv_parameters <- c("msa", "mva", "maa", "mwa", "svva", "svaa", "svwa", "sawa",
                     "swwa", "mcb", "mvb", "mwb", "svvb", "svwb")

kzrv_codes <- data.frame(
  code = c(1L, -1L, -2L, -3L, -4L, -5L, -6L, -7L, -8L, -9L),
  meaning = c("admissible",
              "a variance is negative",
              "party A's v has no variance but a covariance",
              "correlation of party A's v and a beyond +-1",
              "correlation of party A's v and w beyond +-1",
              "correlation of party A's a and w beyond +-1",
              "correlation of party B's v and w beyond +-1",
              "party A's covariance matrix is not positive semidefinite",
              "the layout does not give each quantity its own position from 1 to 14",
              "a value is not a finite number"),
  stringsAsFactors = FALSE)

.kzrv <- new.env()

kzrv_load <- function(path = NULL, reentrant = NULL) {
  file <- paste0("lib_kZRV", .Platform$dynlib.ext)
  if (is.null(path) || !nzchar(path)) path <- Sys.getenv("KZRV_LIBRARY", "")
  if (!nzchar(path) && file.exists(kzrv_installed_library)) path <- kzrv_installed_library
  if (!nzchar(path)) path <- file
  if (dir.exists(path)) path <- file.path(path, file)
  rfile <- paste0("libkzrv", .Platform$dynlib.ext)
  if (is.null(reentrant) || !nzchar(reentrant))
    reentrant <- Sys.getenv("KZRV_REENTRANT_LIBRARY", "")
  if (!nzchar(reentrant) && path != file && file.exists(file.path(dirname(path), rfile)))
    reentrant <- file.path(dirname(path), rfile)
  if (!nzchar(reentrant) && file.exists(kzrv_installed_reentrant))
    reentrant <- kzrv_installed_reentrant
  if (!nzchar(reentrant)) reentrant <- rfile
  if (dir.exists(reentrant)) reentrant <- file.path(reentrant, rfile)
  dll <- dyn.load(path)
  rdll <- dyn.load(reentrant)
  .kzrv$dll <- dll
  .kzrv$path <- path
  .kzrv$reentrant_dll <- rdll
  .kzrv$reentrant_path <- reentrant
  .kzrv$symbols <- list()
  .kzrv_c("init_kzrv_dll__")
  invisible(path)
}

# A routine bound by its exported name, once per load; the names of
# libkzrv start with kzrv_.
.kzrv_symbol <- function(name) {
  if (is.null(.kzrv$dll)) stop("call kzrv_load() first")
  sym <- .kzrv$symbols[[name]]
  if (is.null(sym)) {
    dll <- if (startsWith(name, "kzrv_")) .kzrv$reentrant_dll else .kzrv$dll
    sym <- getNativeSymbolInfo(name, dll)
    .kzrv$symbols[[name]] <- sym
  }
  sym
}

.kzrv_c <- function(name, ...) .C(.kzrv_symbol(name), ..., NAOK = TRUE)

# A batch as a 14 x n matrix of doubles in the default layout.
kzrv_psets <- function(psets) {
  p <- kzrv_parameters
  by_name <- function(names) !is.null(names) && all(p %in% names)
  if (is.data.frame(psets)) {
    if (!by_name(names(psets))) stop("a data frame of sets needs the columns ", toString(p))
    m <- base::t(as.matrix(psets[, p]))
  } else if (is.null(dim(psets))) {
    if (length(psets) != 14) stop("a parameter set has 14 values")
    m <- matrix(if (by_name(names(psets))) psets[p] else psets, 14, 1)
  } else if (by_name(rownames(psets))) {
    m <- psets[p, , drop = FALSE]
  } else if (by_name(colnames(psets))) {
    m <- base::t(psets[, p, drop = FALSE])
  } else if (nrow(psets) == 14) {
    m <- psets
  } else if (ncol(psets) == 14) {
    m <- base::t(psets)
  } else {
    stop("a batch has 14 rows or 14 columns")
  }
  m <- matrix(as.double(m), nrow = 14, dimnames = list(p, colnames(m)))
  m
}

# The library's batch as it is: a 4 x n matrix (x, pr, pa, prior by rows),
# every element -1 when any set is inadmissible.
kzrv_solve_batch <- function(psets, tol = 1e-10) {
  m <- kzrv_psets(psets)
  n <- ncol(m)
  if (n == 0) return(matrix(numeric(0), 4, 0))
  out <- .kzrv_c("solve_eq_kzrv__", as.integer(n), m, as.double(tol),
                 results = double(4 * n))$results
  matrix(out, 4, n, dimnames = list(c("x", "pr", "pa", "prior"), colnames(m)))
}

# Equilibria as a data frame, one row a set: inadmissible sets get NA and
# their validation code; the admissible ones are solved in one batch.
kzrv_solve <- function(psets, tol = 1e-10) {
  m <- kzrv_psets(psets)
  code <- kzrv_check(m)
  res <- matrix(NA_real_, 4, ncol(m))
  ok <- code == 1L
  if (any(ok)) res[, ok] <- kzrv_solve_batch(m[, ok, drop = FALSE], tol)
  names <- colnames(m)
  if (anyDuplicated(names)) names <- NULL
  data.frame(x = res[1, ], pr = res[2, ], pa = res[3, ], prior = res[4, ],
             code = code, meaning = kzrv_meaning(code),
             row.names = names, stringsAsFactors = FALSE)
}

# Validation codes, one a set (see kzrv_codes).
kzrv_check <- function(psets) {
  m <- kzrv_psets(psets)
  n <- ncol(m)
  if (n == 0) return(integer(0))
  .kzrv_c("kzrv_validate_sets", as.integer(n), m, seq_len(14), codes = integer(n))$codes
}

kzrv_meaning <- function(code) {
  kzrv_codes$meaning[match(code, kzrv_codes$code)]
}

# ---- Model probabilities, vectorised over the first argument -------------

.kzrv_each <- function(name, x, set) {
  s <- kzrv_psets(set)[, 1]
  vapply(as.double(x), function(v) .kzrv_c(name, v, s, out = double(1))$out, numeric(1))
}

kzrv_pr <- function(x, set) .kzrv_each("get_pr_kzrv__", x, set)
kzrv_pc <- function(q, set) .kzrv_each("get_pc_kzrv__", q, set)
kzrv_pf_numerator <- function(q, set) .kzrv_each("get_pf_numerator_kzrv__", q, set)

# The prior P(w_A > a_A) of each set of a batch.
kzrv_prior <- function(psets) {
  m <- kzrv_psets(psets)
  vapply(seq_len(ncol(m)), function(j)
    .kzrv_c("get_pf_prior_kzrv__", m[, j], prior = double(1))$prior, numeric(1))
}

# The residual x - posterior with pr(x) and pa(x), one row per x.
kzrv_eq_pfrc <- function(x, set) {
  s <- kzrv_psets(set)[, 1]
  out <- vapply(as.double(x), function(v)
    .kzrv_c("eq_pfrc_kzrv__", v, s, eqout = double(3))$eqout, numeric(3))
  data.frame(x = as.double(x), residual = out[1, ], pr = out[2, ], pa = out[3, ])
}

# ---- Kernels, vectorised with recycling ------------------------------------

kzrv_phi <- function(z) {
  vapply(as.double(z), function(v) .kzrv_c("phid_test__", v, p = double(1))$p, numeric(1))
}

# P(X <= h, Y <= k) for standard normal X, Y with correlation r.
kzrv_cdfbvn <- function(h, k, r) {
  n <- max(length(h), length(k), length(r))
  h <- rep_len(as.double(h), n); k <- rep_len(as.double(k), n); r <- rep_len(as.double(r), n)
  vapply(seq_len(n), function(i)
    .kzrv_c("get_cdfbvn__", h[i], k[i], r[i], cdf = double(1))$cdf, numeric(1))
}

# P(X > h, Y > k): the five-point method (errors about 1e-8).
kzrv_bvn <- function(h, k, r) kzrv_cdfbvn(-as.double(h), -as.double(k), r)
