#!/usr/bin/env bash
# listen_two_servers_test.sh SIM LISTEN: two servers on one computer, one group and one data
# port (so one source port), pallux-listen connected to one of them. Its summary counts the
# other's frames as a second stream's, never a restart, and none of its own missing, whichever
# started first and whichever pauses. Several runs at once: a busy computer makes one of the
# servers pause now and then, which is the case that matters.
set -euo pipefail
sim=$1 listen=$2
read -r -a run <<< "${OSTRA_EMULATOR:-}"
source "$(dirname "$0")/../net/sim_ports.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/listen-two.XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; stop_all_sims; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# name|seconds the other starts before ours|other's flags|our flags
cases=(
    "together|0.2|--app halden --rigid-bodies 3|--app ostra --rigid-bodies 2"
    "otherFirst|1.5|--app ostra --rigid-bodies 3|--app halden --rigid-bodies 2"
)

one_run() {  # name earlier otherFlags ourFlags
    local name=$1 earlier=$2
    local dir="$work/$name"
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    start_sim "$dir/other.log" "$sim" --rate 200 --duration 6 --quiet $3 || return 1
    local group=$sim_group port=$dp
    sleep "$earlier"
    # shellcheck disable=SC2086
    start_sim "$dir/ours.log" "$sim" --rate 200 --duration 4 --quiet --multicast-address "$group" \
        $4 --data-port "$port" || return 1
    local ours=$cp listened=0
    "${run[@]}" "$listen" --command-port "$ours" --data-port "$port" --multicast-address "$group" \
        --json --quiet --timeout 2 --verbosity 2 > "$dir/listen.jsonl" 2> "$dir/listen.err" ||
        listened=$?
    stop_all_sims
    local summary
    summary=$(grep '"summary"' "$dir/listen.jsonl" || true)
    if [ $listened != 0 ] || [ -z "$summary" ]; then
        echo "FAILED: $name: pallux-listen ended with $listened"
        cat "$dir/listen.err"
        return 1
    fi
    if ! python3 - "$summary" <<'PY'; then
import json, sys
s = json.loads(sys.argv[1])["summary"]
wrong = []
if s["restarts"] != 0:
    wrong.append("restarts %d" % s["restarts"])
if s["secondStreams"] != 1:
    wrong.append("secondStreams %d" % s["secondStreams"])
if s["framesOtherStream"] <= 0:
    wrong.append("no frame of the other server counted")
if s["framesReceived"] < 100:
    wrong.append("only %d frames" % s["framesReceived"])
if s["framesMissing"] != 0 and s["systemDrops"] == 0:
    wrong.append("%d missing" % s["framesMissing"])
sys.exit("; ".join(wrong) if wrong else 0)
PY
        echo "FAILED: $name: $summary"
        cat "$dir/listen.err"
        return 1
    fi
    echo "ok: $name: $summary"
}

for c in "${cases[@]}"; do
    IFS='|' read -r name earlier other ours <<< "$c"
    for round in 1 2 3; do
        one_run "$name$round" "$earlier" "$other" "$ours" > "$work/$name$round.out" 2>&1 &
        pids+=($!)
    done
done
status=0
for p in "${pids[@]}"; do
    wait "$p" || status=1
done
cat "$work"/*.out
exit $status
