#!/usr/bin/env bash
# build_and_run.sh <pkg-config> <cc> <pkgconfig dir> <source> <out dir> [extra flags]
# Builds a one-file C program against the installed lib_kZRV with the flags
# that pkg-config gives, and runs it.
set -euo pipefail
pkg_config=$1 cc=$2 pcdir=$3 src=$4 out=$5 extra=${6:-}
mkdir -p "$out"
export PKG_CONFIG_PATH=$pcdir
libdir=$("$pkg_config" --variable=libdir lib_kzrv)
# shellcheck disable=SC2046,SC2086
"$cc" -std=c11 -Wall -Wextra -Werror $extra -o "$out/consumer" "$src" \
  $("$pkg_config" --cflags --libs lib_kzrv) -Wl,-rpath,"$libdir"
"$out/consumer"
