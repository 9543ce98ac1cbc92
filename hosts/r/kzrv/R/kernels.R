# The normal kernels, vectorised in compiled code with R's recycling.

kzrv_phi <- function(z) .recycled(kzrv_r_phid, list(z), "z")

kzrv_bvn <- function(h, k, r) .recycled(kzrv_r_bvn, list(h, k, r), c("h", "k", "r"))

kzrv_cdfbvn <- function(h, k, r) .recycled(kzrv_r_cdfbvn, list(h, k, r), c("h", "k", "r"))

kzrv_bvnd <- function(h, k, r) .recycled(kzrv_r_bvnd, list(h, k, r), c("h", "k", "r"))

kzrv_tvnd <- function(h1, h2, h3, r21, r31, r32)
  .recycled(kzrv_r_tvnd, list(h1, h2, h3, r21, r31, r32),
            c("h1", "h2", "h3", "r21", "r31", "r32"))
