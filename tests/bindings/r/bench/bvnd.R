# The R side: kzrv_bvnd on the same points, the best of five runs.
#   Rscript bvnd.R N POINTS_FILE
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[1])
p <- readBin(args[2], "double", 3L * n)
h <- p[seq_len(n)]; k <- p[n + seq_len(n)]; r <- p[2L * n + seq_len(n)]
library(kzrv)
best <- Inf
for (run in 1:5) best <- min(best, system.time(y <- kzrv_bvnd(h, k, r))[["elapsed"]])
cat(sprintf("%.6f\n", best))
