#!/usr/bin/env bash
# The main job from a fresh clone: installs what the build needs and is
# missing (scripts/apt-packages-build.txt only: no test packages), builds
# lib_kZRV's core, libkzrv and the command-line host kzrv (preset cli: a
# release build configured without the tests and benchmarks), and solves
# the example batch examples/batch.csv (`kzrv solve --example`).  Extra
# arguments go to `kzrv solve`: options such as --tol 1e-8 or --format json
# apply to the example; a first argument that is not an option is a CSV
# file of your own (or '-', standard input), solved instead of the example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh scripts/apt-packages-build.txt
jobs=$(nproc)
if (( jobs > 8 )); then jobs=8; fi
cmake --preset cli >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build --preset cli --target kzrv -j "$jobs" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
if (( $# > 0 )) && [[ $1 != -* || $1 == - ]]; then
  exec build/cli/tools/kzrv solve "$@"
fi
exec build/cli/tools/kzrv solve --example "$@"
