#!/usr/bin/env bash
# kzrv solve against libkzrv's batch on the same 10^6 sets, in one run
# (release build; bench/cli_speed.cpp).  Arguments: [--rounds R]
# [--one-thread R1] [--before KZRV0] [--keep] [N] [DIR] (the CSV is written
# to DIR, /tmp by default; KZRV0: an older kzrv timed in the same rounds).
# KZRV=path times another kzrv binary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release -DKZRV_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target kzrv kzrv_bench_cli
build/release/bench/kzrv_bench_cli "${KZRV:-build/release/tools/kzrv}" "$@"
