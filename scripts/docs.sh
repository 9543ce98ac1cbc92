#!/usr/bin/env bash
# The documentation site, built from the sources:
#
#   scripts/docs.sh                 # build it into build/docs/html
#   scripts/docs.sh --serve [PORT]  # build it, then serve it on 127.0.0.1:PORT (8000)
#   scripts/docs.sh --no-build      # Sphinx only, over the last build (for tests/docs)
#
# Installs what is missing (scripts/deps.sh), builds the libraries and the
# command line (preset cli), installs them into build/docs/prefix (the
# pages' commands run against it), pip-installs the Python package into
# build/docs-venv (with the system's site packages, for Sphinx, numpy and
# matplotlib), runs the pages' examples (Sphinx's doctest builder and the
# kzrv-run commands) and writes the HTML, each Sphinx run with warnings as
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
serve=0 port=8000 build=1
while (( $# > 0 )); do
  case $1 in
    --serve) serve=1; if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    --no-build) build=0 ;;
    *) echo "usage: scripts/docs.sh [--serve [PORT]] [--no-build]" >&2; exit 2 ;;
  esac
  shift
done

out=$root/build/docs
venv=$root/build/docs-venv
python=/usr/bin/python3          # Debian's, which has Sphinx and numpydoc
if (( build )); then
  scripts/deps.sh
  jobs=${KZRV_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
  cmake --preset cli >/dev/null
  cmake --build --preset cli -j "$jobs" >/dev/null
  rm -rf "$out/prefix"
  cmake --install build/cli --prefix "$out/prefix" >/dev/null
  "$python" tests/bindings/python/make_venv.py "$venv" hosts/python build/cli
fi
[[ -x $venv/bin/python ]] || { echo "no $venv: run scripts/docs.sh without --no-build" >&2; exit 1; }

export PREFIX=$out/prefix KZRV_SOURCE_DIR=$root MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1
unset KZRV_LIBRARY KZRV_REENTRANT_LIBRARY
for builder in doctest html; do
  "$venv/bin/python" -m sphinx -E -W --keep-going -q -b "$builder" -d "$out/doctrees" \
    docs "$out/$builder"
done
echo "documentation: $out/html/index.html"
if (( serve )); then
  echo "serving on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec "$python" -m http.server --bind 127.0.0.1 --directory "$out/html" "$port"
fi
