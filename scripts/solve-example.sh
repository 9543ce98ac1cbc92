#!/usr/bin/env bash
# The main job from a fresh clone: installs what is missing, builds lib_kZRV
# and its command-line host kzrv (release build), and solves the example
# batch examples/batch.csv.  Extra arguments go to `kzrv solve`, e.g. a CSV
# file of your own or --tol 1e-8.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
if (( jobs > 8 )); then jobs=8; fi
cmake --preset release >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build --preset release --target kzrv -j "$jobs" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec build/release/tools/kzrv solve "$@"
