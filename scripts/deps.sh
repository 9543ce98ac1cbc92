#!/usr/bin/env bash
# Installs the Debian packages listed in the given files that are not
# installed yet.  The default is everything the build and the tests use:
# scripts/apt-packages-build.txt and scripts/apt-packages.txt.  As root it
# runs apt-get; otherwise it names what is missing and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[[ ${#lists[@]} -eq 0 ]] && lists=("$here/apt-packages-build.txt" "$here/apt-packages.txt")

missing=()
for list in "${lists[@]}"; do
  while read -r pkg _; do
    [[ -z $pkg || $pkg == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done <"$list"
done

[[ ${#missing[@]} -eq 0 ]] && exit 0
if [[ $(id -u) -ne 0 ]]; then
  echo "missing Debian packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
