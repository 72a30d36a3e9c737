#!/usr/bin/env bash
# soak_verdict_test.sh SOURCE SIM: scripts/soak.sh with a listener that hears nothing fails
# every case, and still ends with its verdict line, naming the folder it kept, and exit 1.
set -euo pipefail
source=$1 sim=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/soak-verdict.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A build folder as soak.sh expects one: the real simulator, a listener that receives nothing.
mkdir -p "$work/build/tools/pallux-sim" "$work/build/tools/pallux-listen"
ln -s "$sim" "$work/build/tools/pallux-sim/pallux-sim"
printf '#!/bin/sh\nsleep 1\nexit 1\n' > "$work/build/tools/pallux-listen/pallux-listen"
chmod +x "$work/build/tools/pallux-listen/pallux-listen"

set +e
SOAK_BUILD="$work/build" TMPDIR="$work" bash "$source/scripts/soak.sh" 10 > "$work/out" 2>&1
status=$?
set -e
last=$(tail -n 1 "$work/out")
kept=$(sed -n 's/^== soak FAILED (output kept in \(.*\))$/\1/p' <<< "$last")
if [ "$status" -ne 1 ] || [ -z "$kept" ] || [ ! -d "$kept" ]; then
    echo "soak.sh ended with $status, last line: $last"
    cat "$work/out"
    exit 1
fi
grep -q "FAIL" "$work/out"
echo "soak.sh: its verdict line comes on a failure"
