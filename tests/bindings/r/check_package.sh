#!/bin/sh
# Builds the R package from the source tree and checks it as CRAN would
# (without the manual): R CMD build, then R CMD check on the tarball, which
# installs it into its own library and runs the testthat suite.  Fails on
# any ERROR or WARNING of the check.
#   check_package.sh SOURCE_TREE WORK_DIR
# The environment passes through to the tests (KZRV_SOURCE_DIR,
# KZRV_LIBRARY_VALUES, KZRV_PLOT_PNG).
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
_R_CHECK_FORCE_SUGGESTS_=false R CMD check --no-manual --no-build-vignettes "$tarball" > check.log 2>&1 || status=$?
cat check.log
if [ "$status" -ne 0 ] || grep -E -q '^\* .*\.\.\. *(ERROR|WARNING)' check.log || grep -E -q '^Status: .*(ERROR|WARNING)' check.log; then
  for f in kzrv.Rcheck/tests/*.Rout.fail kzrv.Rcheck/00install.out; do
    [ -f "$f" ] && { echo "==== $f"; tail -n 60 "$f"; }
  done
  echo "R CMD check reported an ERROR or a WARNING"
  exit 1
fi
