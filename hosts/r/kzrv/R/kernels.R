# libkzrv's normal kernels, vectorised in compiled code with R's recycling.

kzrv_phi <- function(z) .recycled(function(a) .Call(kzrv_r_phid, a[[1L]]), list(z), "z")

kzrv_bvn <- function(h, k, r)
  .recycled(function(a) .Call(kzrv_r_bvn, a[[1L]], a[[2L]], a[[3L]]), list(h, k, r),
            c("h", "k", "r"))

kzrv_cdfbvn <- function(h, k, r)
  .recycled(function(a) .Call(kzrv_r_cdfbvn, a[[1L]], a[[2L]], a[[3L]]), list(h, k, r),
            c("h", "k", "r"))

kzrv_bvnd <- function(h, k, r)
  .recycled(function(a) .Call(kzrv_r_bvnd, a[[1L]], a[[2L]], a[[3L]]), list(h, k, r),
            c("h", "k", "r"))

kzrv_tvnd <- function(h1, h2, h3, r21, r31, r32)
  .recycled(function(a) .Call(kzrv_r_tvnd, a[[1L]], a[[2L]], a[[3L]], a[[4L]], a[[5L]], a[[6L]]),
            list(h1, h2, h3, r21, r31, r32), c("h1", "h2", "h3", "r21", "r31", "r32"))
