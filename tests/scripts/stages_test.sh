#!/usr/bin/env bash
# stages_test.sh SOURCE: the check scripts' stages (scripts/stages.sh) tell each stage's
# duration when it ends, and a long command says it is still running at least every interval,
# whose exit status comes through, with its output in a log or not.
set -euo pipefail
source "$1/scripts/stages.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/stages-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export OSTRA_HEARTBEAT_SECONDS=1

{
    stage "first"
    set +e
    beating bash -c 'sleep 2.5; exit 3'
    echo "status $?"
    beating_to "$work/log" bash -c 'echo quiet; sleep 1.5'
    echo "status $?"
    set -e
    stage "second"
    end_stage
} > "$work/out"

fail() { echo "$1:"; cat "$work/out"; exit 1; }
[ "$(grep -c '^   \.\.\. first: still running after [0-9]* s$' "$work/out")" -ge 3 ] ||
    fail "too few signs of life"
grep -qx "status 3" "$work/out" && grep -qx "status 0" "$work/out" || fail "the exit statuses"
grep -q '^-- first: [0-9]* s$' "$work/out" && grep -q '^-- second: [0-9]* s$' "$work/out" ||
    fail "the durations"
grep -qx "quiet" "$work/log" && ! grep -q quiet "$work/out" || fail "the log"
# No sign of life outlives its command.
before=$(grep -c 'still running' "$work/out")
sleep 2.5
[ "$(grep -c 'still running' "$work/out")" -eq "$before" ] || fail "a beat after its command"
echo "stages: all well"
