# The R side of the solve benchmark: kzrv_solve on the sets of FILE with
# threads = 0, the best of three runs in seconds.
#   Rscript solve.R N FILE
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[1])
sets <- matrix(readBin(args[2], "double", 14L * n), n, 14, byrow = TRUE)
library(kzrv)
best <- Inf
for (run in 1:3) best <- min(best, system.time(res <- kzrv_solve(sets, threads = 0))[["elapsed"]])
cat(sprintf("%.6f %d\n", best, sum(res$status == "root")))
