#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing. Quiet and quick
# when nothing is missing; safe to run any number of times.
#   tools/setup.sh run    what building and running the app needs (the [run] set)
#   tools/setup.sh test   everything: [run] and [test] (the default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

set_name=${1:-test}
case "$set_name" in
run | test) ;;
*)
    echo "usage: tools/setup.sh [run|test]" >&2
    exit 2
    ;;
esac

# Lines above the first section header belong to [run].
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages.txt" | awk -v want="$set_name" '
    /^$/ { next }
    /^\[[a-z]+\]$/ { section = substr($0, 2, length($0) - 2); next }
    { if (section == "") section = "run"
      if (section == "run" || want == "test") print
      else if (section != "test") { print "setup: unknown section [" section "] in packages.txt" > "/dev/stderr"; exit 1 } }')
[[ ${#wanted[@]} -gt 0 ]] || { echo "setup: no packages read from $here/packages.txt" >&2; exit 1; }

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}" >&2
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "setup: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
