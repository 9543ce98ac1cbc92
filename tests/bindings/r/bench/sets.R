# n seeded parameter sets for the solve benchmark, one set a row, written
# as doubles (n x 14, by rows) for both sides: the worked set with its
# means, thresholds and B's covariance drawn around it (a few sets invalid,
# as in real batches).
#   Rscript sets.R N FILE
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[1])
set.seed(20261222)
base <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
sets <- matrix(base, n, 14, byrow = TRUE)
for (j in c(1:4, 10:12)) sets[, j] <- sets[, j] + stats::runif(n, -0.5, 0.5)
sets[, 14] <- stats::runif(n, -1.02, 1.02)
writeBin(as.vector(t(sets)), args[2])
