library(testthat)
library(kzrv)

test_check("kzrv")
