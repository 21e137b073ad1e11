#!/usr/bin/env bash
# Runs every benchmark program of a build folder to its end, even after one has missed a goal, then
# lists each one that missed a goal or failed with the lines of its output that say so. Exits
# non-zero when any did. Each program's whole output is kept in <build>/bench-logs/<name>.log.
#   tools/run-benches.sh [build folder]
set -uo pipefail
build=${1:-build}
logs=$build/bench-logs
mkdir -p "$logs"

shopt -s nullglob
programs=("$build"/bin/bench_*)
[[ ${#programs[@]} -gt 0 ]] || { echo "run-benches: no benchmark programs in $build/bin" >&2; exit 1; }

missed=()
for program in "${programs[@]}"; do
    name=${program##*/}
    echo "== $program"
    "$program" 2>&1 | tee "$logs/$name.log"
    status=${PIPESTATUS[0]}
    [[ $status -eq 0 ]] || missed+=("$name:$status")
done

echo
if [[ ${#missed[@]} -eq 0 ]]; then
    echo "make bench: all ${#programs[@]} benchmark programs met their goals"
    exit 0
fi
echo "make bench: ${#missed[@]} of ${#programs[@]} benchmark programs missed a goal or failed:"
for entry in "${missed[@]}"; do
    name=${entry%:*}
    echo "  $name (exit status ${entry##*:})"
    # The goal tables mark a miss MISSED; the others say "over the goal" or print the goal they missed.
    grep -E 'MISSED|over the goal|\(goal|error|ERROR' "$logs/$name.log" | sed 's/^/      /'
done
exit 1
