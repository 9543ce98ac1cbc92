#!/usr/bin/env bash
# The main job from a fresh clone: installs what is missing, builds lib_kZRV
# and its command-line host kzrv (release build), and solves the example
# batch examples/batch.csv.  Extra arguments go to `kzrv solve`, e.g. a CSV
# file of your own or --tol 1e-8.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
(( jobs > 8 )) && jobs=8
cmake --preset release >/dev/null
cmake --build --preset release --target kzrv -j "$jobs" >/dev/null
exec build/release/tools/kzrv solve "$@"
