#!/bin/sh
# Builds the R package from the source tree and checks it as CRAN would
# (R CMD check --as-cran, without the PDF manual, which needs LaTeX):
# R CMD build, with the vignette, then R CMD check on the tarball, which
# installs it into its own library and runs the testthat suite.  The
# check's look-ups on the network (CRAN's incoming checks, the clock for
# file times) are turned off, so it runs offline.  Fails on any ERROR,
# WARNING or NOTE.
#   check_package.sh SOURCE_TREE WORK_DIR
# The environment passes through to the tests (KZRV_SOURCE_DIR,
# KZRV_LIBRARY_VALUES, KZRV_PLOT_PNG, KZRV_PROJECT_VERSION).
set -eu
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export MAKEFLAGS="${MAKEFLAGS:--j4}"
R CMD build --no-manual "$src/hosts/r/kzrv"
tarball=$(ls kzrv_*.tar.gz)
status=0
_R_CHECK_CRAN_INCOMING_=FALSE _R_CHECK_CRAN_INCOMING_REMOTE_=FALSE \
_R_CHECK_FUTURE_FILE_TIMESTAMPS_=FALSE _R_CHECK_SYSTEM_CLOCK_=FALSE \
  R CMD check --as-cran --no-manual "$tarball" > check.log 2>&1 || status=$?
cat check.log
if [ "$status" -ne 0 ] || grep -E -q '^\* .*\.\.\. *(ERROR|WARNING|NOTE)' check.log ||
   grep -E -q '^Status: .*(ERROR|WARNING|NOTE)' check.log; then
  for f in kzrv.Rcheck/tests/*.Rout.fail kzrv.Rcheck/00install.out; do
    [ -f "$f" ] && { echo "==== $f"; tail -n 60 "$f"; }
  done
  echo "R CMD check reported an ERROR, a WARNING or a NOTE"
  exit 1
fi
