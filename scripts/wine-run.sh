#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quietly: the emulator of
# the MinGW builds (cmake/toolchains), so `ctest` runs the Windows tests.
# Uses $WINEPREFIX as given (scripts/test-windows.sh makes a fresh one).
set -uo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY
# Wine writes CRLF line ends; the exit status is the program's.
wine "$@" </dev/null | tr -d '\r'
