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
source "$(dirname "$0")/../net/sim_ports.sh"
trap 'stop_all_sims; rm -rf "$work"' EXIT
runs=0

# The simulator on free ports for 20 s (extra flags as given); sets cp, dp and sim_group.
start_stream() {
    start_sim "$work/sim-$((++runs)).log" "$sim" --duration 20 --rate 200 --quiet "$@"
}

for mode in "" --unicast; do
    start_stream $mode
    "${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --frames 50 --json --verbosity 0 \
        --multicast-address "$sim_group" $mode \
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
    stop_sim
done

# The rotation sense: a left-hand Halden server (metres) named in the JSON summary with its
# residuals, props alone not known (null), and a right-hand Ostra server in a text line.
start_stream --app halden --rotation-sense left-hand
"${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --frames 100 --json --verbosity 0 \
    --multicast-address "$sim_group" --length-unit m > "$work/sense.jsonl"
stop_sim
start_stream --app ostra --skeletons 0
"${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --frames 100 --json --verbosity 0 \
    --multicast-address "$sim_group" > "$work/props.jsonl"
stop_sim
python3 - "$work/sense.jsonl" "$work/props.jsonl" <<'PY'
import json, sys
summary = [json.loads(l) for l in open(sys.argv[1])][-1]["summary"]
assert summary["rotationSense"] == "left-hand", summary
assert summary["rotationFramesUsed"] >= 30, summary
assert summary["residualLeftMm"] < 1.0 and summary["residualRightMm"] > 50.0, summary
props = [json.loads(l) for l in open(sys.argv[2])][-1]["summary"]
assert props["rotationSense"] is None and props["rotationFramesUsed"] == 0, props
PY
start_stream --app ostra --toes
"${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --frames 100 --verbosity 0 \
    --multicast-address "$sim_group" > "$work/sense.txt"
stop_sim
[ "$(grep -c '^Rotation sense of the stream: right-hand (over [0-9]* frames: [0-9.]* mm against [0-9.]* cm the other way)\.[[:space:]]*$' "$work/sense.txt")" -eq 1 ] ||
    { echo "the rotation sense line:"; cat "$work/sense.txt"; exit 1; }

# Nothing at the server's port: the report, and exit 1.
"${run[@]}" "$sim" --command-port 0 --data-port 0 --duration 0.1 --quiet > "$work/gone.log" 2>&1
read -r cp _ <<< "$(sim_log_ports "$work/gone.log")"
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
start_stream
set +e
"${run[@]}" "$listen" --command-port "$deadPort" --data-port "$dp" --timeout 0.5 --verbosity 0 \
    --multicast-address "$sim_group" \
    > "$work/held.out" 2> "$work/held.err"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; cat "$work/held.err"; exit 1; }
grep -q "arrived, none delivered: the server has not answered the ping" "$work/held.err" ||
    { cat "$work/held.err"; exit 1; }
stop_sim

# A listener in the other mode than the server's hears the ping reply and the models but no
# frame: the report says which mode the server streams in and the flag, each way round.
for mode in "" --unicast; do
    start_stream $mode
    other=--unicast streams=multicast want="leave out --unicast"
    [ -n "$mode" ] && other="" streams=unicast want="add --unicast"
    set +e
    "${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --multicast-address "$sim_group" \
        --timeout 0.5 --verbosity 0 $other > "$work/mode.out" 2> "$work/mode.err"
    status=$?
    set -e
    [ "$status" -eq 1 ] && grep -q "ping reply: from Halden" "$work/mode.err" &&
        grep -q "the server streams by $streams .*: $want" "$work/mode.err" ||
        { echo "listener ${other:-multicast} against a ${mode:-multicast} server, status $status:"
          cat "$work/mode.err"; exit 1; }
    stop_sim
done
# A server that answers but streams nothing gets no hint: the data cannot tell its mode.
start_stream --delay 30
set +e
"${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --multicast-address "$sim_group" \
    --timeout 0.5 --verbosity 0 > "$work/quiet.out" 2> "$work/quiet.err"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "ping reply: from Halden" "$work/quiet.err" &&
    ! grep -q "the server streams by" "$work/quiet.err" || { cat "$work/quiet.err"; exit 1; }

# Interrupted before any frame: the report, exit 1, and no take left behind to block the name.
# 64-bit Wine hands a SIGINT on to no program (32-bit Wine does): the 64-bit stage says so in
# OSTRA_NO_INTERRUPT, and this case is left out there.
if [ -n "${OSTRA_NO_INTERRUPT:-}" ]; then
    echo "left out: an interrupted listener ($OSTRA_NO_INTERRUPT)"
else
    "${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --multicast-address "$sim_group" \
        --verbosity 0 --record "$work/empty.plxtake" > "$work/int.out" 2> "$work/int.err" &
    listener=$!
    for _ in $(seq 100); do
        [ -e "$work/empty.plxtake" ] && grep -q "^model definitions" "$work/int.out" && break
        sleep 0.05
    done
    sleep 0.2
    kill -INT "$listener"
    set +e
    wait "$listener"
    status=$?
    set -e
    [ "$status" -eq 1 ] && grep -q "^pallux-listen: interrupted after .* s: no frame arrived\." "$work/int.err" &&
        grep -q "^take: no stream datagram arrived, so .*empty.plxtake was removed" "$work/int.out" &&
        [ ! -e "$work/empty.plxtake" ] ||
        { echo "interrupted: status $status"; cat "$work/int.out" "$work/int.err"; ls -l "$work"; exit 1; }
fi
stop_sim

# A port in use is named, in words and with its number.
start_stream
set +e
"${run[@]}" "$sim" --command-port "$cp" --duration 1 --quiet > "$work/busy.out" 2>&1
status=$?
set -e
[ "$status" -ne 0 ] &&
    grep -q "binding 127.0.0.1:$cp failed: address already in use .*(socket error 10048)" "$work/busy.out" ||
    { echo "a port in use: status $status"; cat "$work/busy.out"; exit 1; }
stop_sim
echo "pallux-listen: all well"
