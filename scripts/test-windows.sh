#!/usr/bin/env bash
# The Windows build: cross-compiles lib_kZRV.dll for 32-bit (i686) and 64-bit
# (x86_64) Windows with MinGW-w64, checks both export tables and runs the C
# host test under Wine against the values of the Linux build.
#
# Installs the toolchains and Wine (scripts/apt-packages-windows.txt) when it
# can, as root on Debian; where it cannot, it says so in one line and exits 0.
# Uses a fresh Wine prefix, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
list=scripts/apt-packages-windows.txt
jobs=${KZRV_JOBS:-8}

missing=()
if command -v dpkg-query >/dev/null; then
  while read -r pkg _; do
    [[ -z $pkg || $pkg == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done <"$list"
else
  missing=(dpkg)
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 || ! -f /etc/debian_version ]] || ! command -v apt-get >/dev/null; then
    echo "Windows build skipped: needs ${missing[*]}, which only install as root on Debian"
    exit 0
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  scripts/deps.sh "$list"
fi

echo "== Linux values for the Windows host test"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target kzrv_windows_expected

export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/kzrv-wine.XXXXXX)
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
echo "== Wine prefix $WINEPREFIX"
# One server for every run, detached from ctest's output pipes (a server
# that a test started would hold them open until it exits).
wineserver -p60 </dev/null >/dev/null 2>&1
(unset DISPLAY WAYLAND_DISPLAY; timeout 300 wineboot -i </dev/null >/dev/null 2>&1) ||
  { echo "wineboot failed in $WINEPREFIX" >&2; exit 1; }

failed=()
for arch in i686 x86_64; do
  echo "== mingw-$arch build"
  cmake --preset "mingw-$arch" >/dev/null
  cmake --build --preset "mingw-$arch" -j "$jobs"
  ctest --preset "mingw-$arch" -N | grep windows_host_test >/dev/null || {
    echo "the Windows host test is not configured (no Linux values?)" >&2
    exit 1
  }
  log=build/mingw-$arch/windows-tests.log
  status=0
  ctest --preset "mingw-$arch" --no-tests=error -V >"$log" 2>&1 || status=1
  grep -E '^[0-9]+: (FAIL|skipped|.* passed, .* failed|.* values against|largest absolute|.* exports exactly)' "$log" |
    sed 's/^[0-9]*: /  /'
  grep -E '^(100% tests passed|[0-9]+% tests passed, [0-9]+ tests failed)' "$log" || true
  if [[ $status -ne 0 ]]; then
    echo "mingw-$arch tests failed; the full output is in $log" >&2
    failed+=("$arch")
  fi
done
[[ ${#failed[@]} -eq 0 ]] || exit 1
echo "== Windows build and tests done in $((SECONDS - start)) s"
