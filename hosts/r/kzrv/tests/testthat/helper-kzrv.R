# Shared by the tests.  Oracles are high-precision values (mpmath tables of
# the source tree, read when KZRV_SOURCE_DIR names it) and closed forms;
# KZRV_LIBRARY_VALUES names a file of lib_kZRV's own results, written by
# the build, for the bit-for-bit comparisons.

# msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
valid <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)

# Validation cases, one a row, with their codes.  With finite values a
# correlation beyond +-1 (or a covariance of v_A without its variance) also
# makes party A's matrix indefinite, and that test's -7 replaces the code;
# the codes -2 to -5 come only from isok_pset__ with NaN covariances, which
# are -9 here, as is a NaN svaa that isok_pset__ passes.
code_cases <- rbind(
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, -1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 0.3, 0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.0, 2.0, 0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.0, 0.0, 2.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0),
  c(0.1, 0.2, 0.0, 0.3, 1.0, 0.9, 0.9, -0.9, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 0.0, 0.0, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 0.0, 0.5, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, -1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5),
  c(0.1, 0.2, 0.0, 0.3, 1.0, NaN, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5))
case_codes <- c(1L, -1L, -7L, -7L, -7L, -6L, -7L, 1L, -7L, -7L, -9L)

# Residual NaN at belief 0 (B never responds, A never acts there); its
# one root by mpmath.
nan_at_zero_set <- c(0.5, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 0.0)
nan_at_zero_root <- 0.5496714344369699

# Bit for bit, NaN payloads and the sign of zero included.
same_bits <- function(a, b) identical(a, b, num.eq = FALSE)

# The rows of a table of the source tree: list(kind, values).
reference <- function(name) {
  root <- Sys.getenv("KZRV_SOURCE_DIR", "")
  if (!nzchar(root)) skip("KZRV_SOURCE_DIR is not set: no reference tables")
  lines <- readLines(file.path(root, "tests", "reference", name))
  lines <- grep("^\\s*\\{", lines, value = TRUE)
  lapply(lines, function(l) {
    kind <- sub("^\\s*\\{\\s*\"([^\"]*)\".*$", "\\1", l)
    body <- gsub("\"[^\"]*\"", "", gsub("[{}]", "", l))
    v <- trimws(strsplit(body, ",")[[1]])
    list(kind = if (identical(kind, l)) "" else kind, values = as.numeric(v[nzchar(v)]))
  })
}
reference_matrix <- function(name, kind = NULL) {
  rows <- reference(name)
  if (!is.null(kind)) rows <- Filter(function(r) r$kind == kind, rows)
  do.call(rbind, lapply(rows, `[[`, "values"))
}

# lib_kZRV's results: list(kind, inputs, outputs), doubles as 16 hex digits
# of their little-endian bytes.
library_values <- function() {
  path <- Sys.getenv("KZRV_LIBRARY_VALUES", "")
  if (!nzchar(path)) skip("KZRV_LIBRARY_VALUES is not set: no lib_kZRV results")
  from_hex <- function(h) {
    if (!length(h)) return(numeric(0))
    bytes <- as.raw(strtoi(substring(rep(h, each = 8), seq(1, 15, 2), seq(2, 16, 2)), 16L))
    readBin(bytes, "double", n = length(h), endian = "little")
  }
  lapply(strsplit(readLines(path), " \\| "), function(f) {
    head <- strsplit(f[1], " ")[[1]]
    list(kind = head[1], inputs = from_hex(head[-1]),
         outputs = from_hex(strsplit(f[2], " ")[[1]]))
  })
}
