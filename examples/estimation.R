# A worked estimation: maximum likelihood with the exact gradient of the
# refined solve (the model of examples/estimation.py).
#
# Each observation i has a covariate z_i; party A's threshold and party B's
# threshold are linear in it, msa_i = a0 + a1 z_i and mcb_i = b0 + b1 z_i,
# the other quantities those of `base`.  The outcome is one of three at the
# equilibrium: 0, A does not act (1 - pa*); 1, A acts and B does not
# respond (pa* (1 - pr*)); 2, A acts and B responds (pa* pr*).
# kzrv_likelihood() gives the log-likelihood, its gradient (one
# vector-Jacobian product of the solve) and the scores per observation.
#
#   Rscript examples/estimation.R        # 10^4 observations, optim and maxLik
library(kzrv)

base <- c(msa = 0.1, mva = 0.2, maa = 0.0, mwa = 0.3, svva = 1.0, svaa = 0.5, svwa = 0.3,
          sawa = 0.2, swwa = 1.0, mcb = 0.0, mvb = 1.0, mwb = 1.0, svvb = 1.0, svwb = 0.0)
truth <- c(a0 = 0.1, a1 = 0.5, b0 = 0.0, b1 = -0.4)

# The three outcomes' log-likelihood and its derivatives in pr* and pa*.
outcome_loglik <- function(y) function(pr, pa) {
  none <- y == 0
  no <- y == 1
  yes <- y == 2
  value <- d_pa <- d_pr <- numeric(length(y))
  # pa* rounds to just above 1 where A acts almost surely: 1 - pa* is 0 there.
  value[none] <- log1p(-pmin(pa[none], 1))
  value[no] <- log(pa[no]) + log1p(-pr[no])
  value[yes] <- log(pa[yes]) + log(pr[yes])
  d_pa[none] <- -1 / (1 - pa[none])
  d_pa[!none] <- 1 / pa[!none]
  d_pr[no] <- -1 / (1 - pr[no])
  d_pr[yes] <- 1 / pr[yes]
  list(value = value, pa = d_pa, pr = d_pr)
}

simulate <- function(n, seed = 34) {
  set.seed(seed)
  z <- rnorm(n)
  design <- cbind(1, z)
  p <- matrix(base, n, 14, byrow = TRUE, dimnames = list(NULL, names(base)))
  p[, "msa"] <- design %*% truth[1:2]
  p[, "mcb"] <- design %*% truth[3:4]
  s <- kzrv_solve(p, tol = 1e-12, method = "refined")
  u <- runif(n)
  y <- ifelse(u < 1 - s$pa, 0, ifelse(u < 1 - s$pa * s$pr, 1, 2))
  list(z = z, y = y, design = design)
}

model_of <- function(data)
  kzrv_likelihood(base, list(msa = data$design, mcb = data$design), outcome_loglik(data$y))

fit_optim <- function(m, start = stats::setNames(rep(0, 4), names(truth))) {
  fit <- optim(start, m$fn, m$gr, method = "BFGS", hessian = TRUE,
               control = list(fnscale = -1, reltol = 1e-12, maxit = 500))
  # Standard errors from the Hessian of the log-likelihood (optim's, by
  # differences of the exact gradient).
  list(estimate = fit$par, se = sqrt(diag(solve(-fit$hessian))), fit = fit)
}

fit_maxlik <- function(m, start = stats::setNames(rep(0, 4), names(truth))) {
  fit <- maxLik::maxLik(m$fn, grad = m$scores, start = start, method = "BFGS")
  list(estimate = stats::coef(fit), se = sqrt(diag(vcov(fit))), fit = fit)
}

if (sys.nframe() == 0L) {
  args <- commandArgs(trailingOnly = TRUE)
  data <- simulate(if (length(args)) as.integer(args[1]) else 10000L)
  m <- model_of(data)
  o <- fit_optim(m)
  cat("optim BFGS:", o$fit$counts[["function"]], "evaluations, log-likelihood",
      format(o$fit$value, nsmall = 4), "\n")
  print(round(cbind(true = truth, estimate = o$estimate, se = o$se,
                    z = (o$estimate - truth) / o$se), 4))
  if (requireNamespace("maxLik", quietly = TRUE)) {
    l <- fit_maxlik(m)
    cat("maxLik BFGS:\n")
    print(round(cbind(estimate = l$estimate, se = l$se), 4))
  }
}
