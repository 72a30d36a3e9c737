#!/usr/bin/env bash
# listen_stream_test.sh SIM LISTEN: pallux-listen against pallux-sim on loopback, on free
# ports, in both modes: JSON lines that parse, the frames asked for, the summary, exit 0; and
# exit 1 with a report when nothing answers.
set -euo pipefail
trap 'echo "listen_stream_test.sh: failed at line $LINENO" >&2' ERR
sim=$1 listen=$2
# A cross build runs its programs through an emulator (OSTRA_EMULATOR).
read -r -a run <<< "${OSTRA_EMULATOR:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/listen-test.XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# Starts the simulator on free ports for 20 s (extra flags as given) and sets cp and dp to
# the ports it bound.
start_sim() {
    "${run[@]}" "$sim" --command-port 0 --data-port 0 --duration 20 --rate 200 --quiet "$@" \
        > "$work/sim.log" 2>&1 &
    pids+=($!)
    local ports=""
    for _ in $(seq 400); do
        ports=$(sed -n 's/.*command port \([0-9]*\), data port \([0-9]*\).*/\1 \2/p' "$work/sim.log")
        [ -n "$ports" ] && break
        sleep 0.05
    done
    [ -n "$ports" ] || { echo "the simulator named no ports within 20 s:"; cat "$work/sim.log"; exit 1; }
    read -r cp dp <<< "$ports"
}

for mode in "" --unicast; do
    start_sim $mode
    "${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --frames 50 --json --verbosity 0 $mode \
        > "$work/out.jsonl"
    python3 - "$work/out.jsonl" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
kinds = [next(iter(o)) for o in lines]
assert kinds[0] == "server" and lines[0]["server"]["app"] == "Halden", kinds[:2]
assert kinds[1] == "models" and len(lines[1]["models"]) > 0
frames = [o for o in lines if "frame" in o]
assert len(frames) == 50, len(frames)
for f in frames:
    assert f["rigidBodies"] == 1 and f["firstRigidBody"]["id"] == 1, f
    assert len(f["timecode"].split(":")) == 4, f
assert kinds[-1] == "summary" and lines[-1]["summary"]["framesReceived"] == 50
PY
    kill "${pids[-1]}" 2>/dev/null || true
done

# Nothing at the server's port: the report, and exit 1.
"${run[@]}" "$sim" --command-port 0 --data-port 0 --duration 0.1 --quiet > "$work/gone.log" 2>&1
cp=$(sed -n 's/.*command port \([0-9]*\),.*/\1/p' "$work/gone.log")
set +e
dp=$((cp + 1))  # a data port of its own: one port for both is refused
"${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --timeout 0.5 --verbosity 0 \
    > "$work/none.out" 2> "$work/none.err"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
grep -q "ping reply: none" "$work/none.err" && grep -q "joined on interface 127.0.0.1" "$work/none.err" ||
    { echo "the report of a server that does not answer:"; cat "$work/none.err"; exit 1; }

# Frames from the server's address, but nothing answers at the command port given: the frames
# are held for the ping reply, and the report says so.
deadPort=$cp
start_sim
set +e
"${run[@]}" "$listen" --command-port "$deadPort" --data-port "$dp" --timeout 0.5 --verbosity 0 \
    > "$work/held.out" 2> "$work/held.err"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; cat "$work/held.err"; exit 1; }
grep -q "arrived, none delivered: the server has not answered the ping" "$work/held.err" ||
    { cat "$work/held.err"; exit 1; }
kill "${pids[-1]}" 2>/dev/null || true
echo "pallux-listen: all well"
