#!/usr/bin/env bash
# listen_counts_test.sh SIM LISTEN CHECK: pallux-listen's counts under the simulator's faults
# (reordering, duplicates, restarts of the numbering, and all of them with drops and malformed
# datagrams), in both modes, each checked against the simulator's own account of what it put
# on the wire (scripts/check-stream.py). All cases run at once, each on its own free ports.
set -euo pipefail
sim=$1 listen=$2 check=$3
read -r -a run <<< "${OSTRA_EMULATOR:-}"
source "$(dirname "$0")/../net/sim_ports.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/listen-counts.XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

cases=(
    "reorder|--reorder 0.1"
    "duplicate|--duplicate 0.1"
    "restart|--restart-every 200"
    "everything|--app ostra --toes --reorder 0.05 --duplicate 0.05 --drop 0.02 --malformed 0.01 --restart-every 250 --seed 7"
    # More frames spoilt: a restart's first numbers fall into gaps the old numbering left.
    "spoilt|--app ostra --toes --reorder 0.05 --duplicate 0.05 --drop 0.02 --malformed 0.05 --restart-every 250 --seed 9"
)

one_case() {  # name mode flags...
    local name=$1 mode=$2
    shift 2
    local dir="$work/$name$mode"
    mkdir -p "$dir"
    # A group of its own: other programs on this computer may stream to a port it picks.
    local group="239.255.$((RANDOM % 256)).$((RANDOM % 254 + 1))"
    start_sim "$dir/sim.log" "$sim" --duration 3 --rate 200 --quiet \
        --multicast-address "$group" --account "$dir/account.jsonl" $mode "$@" || return 1
    local simpid=$sim_pid
    local listened=0
    "${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --json --stats 1 --timeout 2 \
        --multicast-address "$group" --verbosity 0 $mode > "$dir/listen.jsonl" || listened=$?
    wait "$simpid" || true
    if [ $listened != 0 ]; then
        echo "FAILED: $name ${mode:-multicast}: pallux-listen ended with $listened"
        return 1
    fi
    local every=0
    [[ " $* " =~ --restart-every\ ([0-9]+) ]] && every=${BASH_REMATCH[1]}
    if ! python3 "$check" "$dir/account.jsonl" "$dir/listen.jsonl" --restart-every "$every" \
        --require-exact > "$dir/result.json"; then
        echo "FAILED: $name ${mode:-multicast}: $(cat "$dir/result.json")"
        grep -q '"systemDrops": [1-9]' "$dir/result.json" && return 2
        return 1
    fi
    echo "ok: $name ${mode:-multicast}: $(cat "$dir/result.json")"
}

for mode in "" --unicast; do
    for c in "${cases[@]}"; do
        IFS='|' read -r name flags <<< "$c"
        # A machine too busy to read its sockets drops datagrams (the summary's systemDrops):
        # only such a case gets one more try, and both results are shown.
        # shellcheck disable=SC2086
        (
            one_case "$name" "$mode" $flags || {
                [ $? = 2 ] && one_case "$name" "$mode" $flags
            }
        ) > "$work/$name$mode.out" 2>&1 &
        pids+=($!)
    done
done
status=0
for p in "${pids[@]}"; do
    wait "$p" || status=1
done
cat "$work"/*.out
exit $status
