#!/usr/bin/env bash
# The documentation site, built from the sources:
#
#   scripts/docs.sh                 # build it into build/docs/html
#   scripts/docs.sh --serve [PORT]  # build it, then serve it on 127.0.0.1:PORT (8000)
#   scripts/docs.sh --check         # build it, then open every page in headless
#                                   # Chromium (tests/docs/check_pages.py); the
#                                   # front page's screenshot is build/docs/front.png
#   scripts/docs.sh --build-dir DIR # over the libraries of an existing build
#                                   # (the target docs and the test docs_site):
#                                   # nothing installed or built, output in DIR/docs
#
# Installs what is missing (scripts/deps.sh), builds the libraries and the
# command line (preset cli), installs them into build/docs/prefix (the
# pages' commands run against it), pip-installs the Python package into
# build/docs-venv (with the system's site packages, for Sphinx, numpy and
# matplotlib), runs the pages' examples (Sphinx's doctest builder and the
# kzrv-run commands) and writes the HTML, each Sphinx run from scratch with
# warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
serve=0 port=8000 check=0 builddir=
while (( $# > 0 )); do
  case $1 in
    --serve) serve=1; if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    --check) check=1 ;;
    --build-dir) builddir=$(cd "${2:?--build-dir needs a directory}" && pwd); shift ;;
    *) echo "usage: scripts/docs.sh [--serve [PORT]] [--check] [--build-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done

python=/usr/bin/python3          # Debian's, which has Sphinx and numpydoc
if [[ -z $builddir ]]; then
  out=$root/build/docs venv=$root/build/docs-venv builddir=$root/build/cli
  scripts/deps.sh
  jobs=${KZRV_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
  cmake --preset cli >/dev/null
  cmake --build --preset cli -j "$jobs" >/dev/null
else
  out=$builddir/docs venv=$builddir/docs-venv
fi
rm -rf "$out/prefix"
cmake --install "$builddir" --prefix "$out/prefix" >/dev/null
"$python" tests/bindings/python/make_venv.py "$venv" hosts/python "$builddir"

export PREFIX=$out/prefix KZRV_SOURCE_DIR=$root MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1
unset KZRV_LIBRARY KZRV_REENTRANT_LIBRARY
for builder in doctest html; do
  "$venv/bin/python" -m sphinx -E -W --keep-going -q -b "$builder" -d "$out/doctrees" \
    docs "$out/$builder"
done
echo "documentation: $out/html/index.html"
if (( check )); then
  "$python" tests/docs/check_pages.py "$out/html" "$out/front.png"
fi
if (( serve )); then
  echo "serving on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec "$python" -m http.server --bind 127.0.0.1 --directory "$out/html" "$port"
fi
