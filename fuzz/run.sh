#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan, preset fuzz) and
# runs each for a bounded time from its committed seed corpus.  Fails when a
# target reports anything: a violated property, a sanitizer report, a crash,
# a per-input timeout or a leak.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      (default: $FUZZ_SECONDS or 30, all)
#
# Targets run side by side, at most $FUZZ_JOBS (default 8) at a time.  Each
# grows a scratch corpus under build/fuzz/runs/<target>/ and leaves the
# committed seeds untouched; a failing input is saved there as crash-*,
# timeout-* or leak-*.  Replay one with build/fuzz/fuzz/fuzz_<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-30}}
shift || true
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi
jobs=${FUZZ_JOBS:-8}
per_input=${FUZZ_INPUT_TIMEOUT:-10}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

runs=build/fuzz/runs
rm -rf "$runs"
for t in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
  mkdir -p "$runs/$t/corpus"
  (
    set +e
    "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$per_input" \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$runs/$t/" \
      "$runs/$t/corpus" "fuzz/corpus/$t" >"$runs/$t/log" 2>&1
    echo $? >"$runs/$t/rc"
  ) &
done
wait

status=0
printf '%-12s %12s %8s  %s\n' target inputs corpus result
for t in "${targets[@]}"; do
  rc=$(cat "$runs/$t/rc")
  runs_done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$t/log")
  corpus=$(find "$runs/$t/corpus" -type f | wc -l)
  found=$(find "$runs/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | wc -l)
  if [[ $rc -eq 0 && $found -eq 0 ]]; then
    result=clean
  else
    result="FAILED (exit $rc, $found saved input(s))"
    status=1
  fi
  printf '%-12s %12s %8s  %s\n' "$t" "${runs_done:-?}" "$corpus" "$result"
done
if [[ $status -ne 0 ]]; then
  for t in "${targets[@]}"; do
    if [[ $(cat "$runs/$t/rc") -ne 0 ]]; then
      echo "== $t: $runs/$t/log"
      grep -E -A12 'property violated|runtime error|ERROR: (Address|libFuzzer|Undefined)' "$runs/$t/log" | head -40
    fi
  done
fi
exit $status
