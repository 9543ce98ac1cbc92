#!/usr/bin/env bash
# Release build, the benchmarks, and their table.  Extra arguments go to
# the benchmark program (for instance --benchmark_filter=bvn).  The JSON is
# written to build/release/bench.json.  Then the thread scaling of the
# reentrant batch solver on 10^6 sets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release -DKZRV_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target kzrv_bench kzrv_bench_threads
out=build/release/bench.json
build/release/bench/kzrv_bench --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
  --benchmark_report_aggregates_only=false \
  --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null
echo "nproc: $(nproc)"
python3 bench/table.py "$out"
echo
build/release/bench/kzrv_bench_threads
