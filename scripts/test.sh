#!/usr/bin/env bash
# Everything from a fresh clone: installs what is missing, then configures,
# builds and tests the default and the sanitizer builds (the default build's
# tests include valgrind memcheck over the host and hostile-host tests),
# runs every fuzz target for FUZZ_SECONDS (default 30) seconds and the
# threads test of libkzrv under ThreadSanitizer, then tests the Windows
# DLLs under Wine (scripts/test-windows.sh; skipped, with a
# note, where the toolchain and Wine cannot be installed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== fuzz targets (${FUZZ_SECONDS:-30} s each)"
fuzz/run.sh "${FUZZ_SECONDS:-30}"
echo "== ThreadSanitizer: libkzrv on eight threads"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target kzrv_threads_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/kzrv_threads_tests
scripts/test-windows.sh
