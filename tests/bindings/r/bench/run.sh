#!/bin/sh
# R's kzrv_bvnd on 10^6 points against a C loop over libkzrv's kzrv_bvnd.
#   run.sh BUILD_DIR [N]     (the package installed where R finds it, or R_LIBS)
# Prints both times and their ratio; times are the best of five runs.
set -eu
build=$1
n=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -I"$here/../../../../include" "$here/bvnd_loop.c" -L"$build" -lkzrv -Wl,-rpath,"$build" -o "$work/loop"
c=$("$work/loop" "$n" "$work/points" | cut -d' ' -f1)
r=$(Rscript "$here/bvnd.R" "$n" "$work/points")
echo "n = $n  C loop: ${c} s  R kzrv_bvnd: ${r} s  ratio R / C: $(echo "$r $c" | awk '{printf "%.2f", $1 / $2}')"
