#!/bin/sh
# R's kzrv_solve against Python's kzrv.solve on the same 10^6 sets, both on
# every core (threads = 0): the best of three runs each, and their ratio.
#   solve.sh PYTHON [N]    (PYTHON: an interpreter with the kzrv package;
#                          the R package installed where R finds it, or R_LIBS)
set -eu
python=$1
n=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
Rscript "$here/sets.R" "$n" "$work/sets"
p=$("$python" "$here/solve.py" "$n" "$work/sets")
r=$(Rscript "$here/solve.R" "$n" "$work/sets")
echo "n = $n  Python kzrv.solve: ${p% *} s  R kzrv_solve: ${r% *} s  roots: ${p#* } / ${r#* }" \
     "ratio R / Python: $(echo "${r% *} ${p% *}" | awk '{printf "%.2f", $1 / $2}')"
