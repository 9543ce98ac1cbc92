#!/usr/bin/env bash
# Compares the defined dynamic symbols of a shared object with the list of
# names it must export: every listed name present, nothing else.
set -euo pipefail
lib=$1
expected=$2
actual=$(mktemp)
want=$(mktemp)
trap 'rm -f "$actual" "$want"' EXIT
nm -D --defined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort -u >"$actual"
sort -u "$expected" >"$want"
status=0
missing=$(comm -13 "$actual" "$want")
extra=$(comm -23 "$actual" "$want")
if [[ -n $missing ]]; then echo "missing from $lib:"; echo "$missing"; status=1; fi
if [[ -n $extra ]]; then echo "exported but not listed:"; echo "$extra"; status=1; fi
count=$(wc -l <"$want")
[[ $status -eq 0 ]] && echo "export table matches the list ($count names)"
exit $status
