# The cost of a gradient and of a call in R, in one run: a one-set
# kzrv_solve (method "refined", select "lowest") and kzrv_residual at one
# belief, and on 10^5 observations of examples/estimation.R one refined
# solve (select "lowest", the example's) against the
# log-likelihood with its gradient (kzrv_likelihood's fn and gr at one
# point share the solve and the product).
#   KZRV_SOURCE_DIR=. Rscript bench/gradients.R      (with the package installed)
library(kzrv)
best <- function(f, number, repeat_ = 5)
  min(vapply(seq_len(repeat_), function(i) system.time(for (k in seq_len(number)) f())[["elapsed"]],
             numeric(1))) / number
v <- c(0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0)
cat(sprintf("one set: kzrv_solve %.2f us, kzrv_residual %.2f us\n",
            1e6 * best(function() kzrv_solve(v, method = "refined", select = "lowest"), 20000),
            1e6 * best(function() kzrv_residual(0.5, v), 20000)))
e <- new.env()
sys.source(file.path(Sys.getenv("KZRV_SOURCE_DIR", "."), "examples", "estimation.R"), envir = e)
data <- e$simulate(100000)
m <- e$model_of(data)
p <- m$sets(e$truth)
solve <- best(function() kzrv_solve(p, tol = 1e-12, method = "refined", select = "lowest"), 1)
gradient <- best(function() { b <- e$truth + runif(4) * 1e-9; m$fn(b); m$gr(b) }, 1)
cat(sprintf("10^5 observations: solve %.4f s, log-likelihood and gradient %.4f s (%.2fx)\n",
            solve, gradient, gradient / solve))
