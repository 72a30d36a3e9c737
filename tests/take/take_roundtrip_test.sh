#!/usr/bin/env bash
# take_roundtrip_test.sh SIM LISTEN: a seeded simulator run recorded by pallux-listen --record,
# replayed by pallux-sim --replay and listened to again, in both modes and with two skeleton
# layouts: the --json lines of the replay equal those of the live run frame by frame, and so
# do the recorded datagrams. Then a replay in a loop, with faults, and damaged takes, each
# refused with its offset and exit status 2.
set -euo pipefail
sim=$1 listen=$2
read -r -a run <<< "${OSTRA_EMULATOR:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/take-test.XXXXXX")
source "$(dirname "$0")/../net/sim_ports.sh"
trap 'stop_all_sims; rm -rf "$work"' EXIT
# A reader of the take format of its own, for the checks below.
cat > "$work/take.py" <<'PY'
import struct
def records(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'PLXTAKE\x1a', data[:8]
    at, out = 16, []
    while at < len(data):
        kind, length, micros = struct.unpack_from('<IIQ', data, at)
        out.append((kind, micros, at, data[at + 16:at + 16 + length]))
        at += 16 + length
    return out
def complete(path):
    """a take closed properly: its end record counts the records before it"""
    recs = records(path)
    return bool(recs) and recs[-1][0] == 4 and struct.unpack('<Q', recs[-1][3])[0] == len(recs) - 1
def frames(path):
    """stream frame datagrams by frame number"""
    out = {}
    for kind, micros, at, body in records(path):
        if kind == 3 and body[:2] == b'\x07\x00':
            out.setdefault(struct.unpack_from('<i', body, 4)[0], body)
    return out
PY

for mode in "" "--unicast"; do
    if [ -z "$mode" ]; then layout=(--app halden --skeletons 1); else
        layout=(--app ostra --toes --skeletons 2 --rigid-bodies 3); fi
    # The stream begins a second late, so a listener slow to start (under an emulator, on a
    # busy machine) still records it from its first frames.
    start_sim "$work/live-sim.log" "$sim" --frames 300 --rate 100 --seed 5 --delay 1 "${layout[@]}" $mode
    rm -f "$work/live.plxtake" "$work/replay.plxtake"
    "${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --data-port "$dp" --json --verbosity 0 \
        --timeout 3 --record "$work/live.plxtake" $mode > "$work/live.jsonl"
    start_sim "$work/replay-sim.log" "$sim" --replay "$work/live.plxtake" --delay 1 $mode
    grep -q "^pallux-sim: replaying $work/live.plxtake (" "$work/replay-sim.log"
    "${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --data-port "$dp" --json --verbosity 0 \
        --timeout 3 --record "$work/replay.plxtake" $mode > "$work/replay.jsonl"
    python3 - "$work" "$mode" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[1])
import take
work, mode = sys.argv[1], sys.argv[2] or "multicast"
def lines(name):
    objs = [json.loads(l) for l in open(f"{work}/{name}.jsonl")]
    head = {k: o[k] for o in objs for k in o if k in ("server", "models", "take")}
    frames = {o["frame"]: o for o in objs if "frame" in o}
    return head, frames
live_head, live = lines("live")
replay_head, replay = lines("replay")
assert live_head["server"] == replay_head["server"], (live_head["server"], replay_head["server"])
assert live_head["models"] == replay_head["models"] and live_head["models"]
common = sorted(set(live) & set(replay))
# Each listener misses the frames before it has the server's description; the rest match.
assert len(common) >= 0.75 * len(live) and len(live) >= 250, (mode, len(common), len(live))
for n in common:
    assert live[n] == replay[n], (mode, n, live[n], replay[n])
# The replay's own recording holds the very datagrams of the live one.
assert take.complete(f"{work}/live.plxtake") and take.complete(f"{work}/replay.plxtake")
a, b = take.frames(f"{work}/live.plxtake"), take.frames(f"{work}/replay.plxtake")
shared = set(a) & set(b)
assert len(shared) >= 0.75 * len(a) and len(a) >= 250, (mode, len(shared), len(a))
assert all(a[n] == b[n] for n in shared), mode
assert replay_head["take"]["identities"] == 1 and replay_head["take"]["modelDefinitions"] == 1
print(f"round trip {mode}: {len(common)} frames equal")
PY
    stop_all_sims
done

# Ctrl-C and --frames N both close the take properly.
start_sim "$work/stop-sim.log" "$sim" --duration 20 --rate 100
"${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --data-port "$dp" --verbosity 0 \
    --record "$work/interrupted.plxtake" > /dev/null &
listener=$!
sleep 1
kill -INT "$listener"
wait "$listener"
"${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --data-port "$dp" --verbosity 0 --frames 20 \
    --record "$work/twenty.plxtake" > "$work/twenty.out"
grep -q "^take: [0-9]* datagrams, 1 model definitions, 1 identities in $work/twenty.plxtake" \
    "$work/twenty.out"
# A name already taken is refused before anything connects, and the take stays as it was.
cp "$work/twenty.plxtake" "$work/kept.plxtake"
set +e
"${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --record "$work/twenty.plxtake" 2> "$work/again.err"
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "already exists" "$work/again.err"
cmp "$work/twenty.plxtake" "$work/kept.plxtake"
python3 - "$work" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import take
for name in ("interrupted", "twenty"):
    assert take.complete(f"{sys.argv[1]}/{name}.plxtake"), name
assert len(take.frames(f"{sys.argv[1]}/interrupted.plxtake")) >= 50
PY
stop_all_sims

# In a loop the take starts again and frame numbers restart; the fault flags apply.
start_sim "$work/loop-sim.log" "$sim" --replay "$work/live.plxtake" --unicast --loop --speed 4
"${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --json --verbosity 0 --unicast --frames 600 \
    --timeout 2 > "$work/loop.jsonl"
start_sim "$work/fault-sim.log" "$sim" --replay "$work/live.plxtake" --unicast --speed 4 --drop 0.2 \
    --malformed 0.05 --seed 9
"${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --json --verbosity 0 --unicast --timeout 1 \
    > "$work/fault.jsonl"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
frames = lambda name: [json.loads(l)["frame"] for l in open(f"{work}/{name}.jsonl") if '"frame"' in l]
loop = frames("loop")
assert len(loop) == 600, len(loop)
assert sum(1 for a, b in zip(loop, loop[1:]) if b < a) >= 1, "no restart in a loop"
fault = frames("fault")
live = set(frames("live"))
assert fault and set(fault) <= live | set(range(0, 300)), "a replay invents no frames"
assert len(fault) < 0.9 * 300, len(fault)
PY
sleep 1.2
grep -q "dropped" "$work/fault-sim.log"
python3 - "$work/fault-sim.log" <<'PY'
import re, sys
done = open(sys.argv[1]).read()
m = re.search(r"done: (\d+) frames made, (\d+) sent, (\d+) dropped, \d+ duplicated, \d+ reordered, (\d+) malformed", done)
assert m and int(m.group(1)) >= 290 and int(m.group(3)) > 0 and int(m.group(4)) > 0, done
PY

# Damaged takes: a small take made from the first records of the live one, then cut at every
# record boundary and inside every record, and with a wrong magic, a future version and
# lengths that lie. pallux-sim names the file and the offset, and exits 2.
python3 - "$work" <<'PY'
import struct, sys
sys.path.insert(0, sys.argv[1])
import take
work = sys.argv[1]
recs = take.records(f"{work}/live.plxtake")[:8]
head = open(f"{work}/live.plxtake", "rb").read()[:16]
body, starts = b"", []
for kind, micros, at, data in recs:
    starts.append(16 + len(body))
    body += struct.pack("<IIQ", kind, len(data), micros) + data
end = struct.pack("<IIQ", 4, 8, recs[-1][1]) + struct.pack("<Q", len(recs))
good = head + body + end
open(f"{work}/small.plxtake", "wb").write(good)
cases = []
boundaries = starts + [16 + len(body)]
for i, b in enumerate(boundaries):
    cases.append((f"boundary{i}", good[:b], f"cut short at offset {b}: the take ends without its end record"))
for i, s in enumerate(starts):
    cases.append((f"inheader{i}", good[:s + 7], f"cut short at offset {s}: a record header needs 16 bytes, 7 remain"))
    cases.append((f"inbody{i}", good[:s + 20], f"cut short at offset {s}: the "))
cases.append(("magic", b"GIF89a" + good[6:], "offset 0: not a take file"))
cases.append(("future", good[:8] + struct.pack("<I", 7) + good[12:], "offset 8: format version 7 is newer than this program reads (up to 1)"))
lie = bytearray(good); struct.pack_into("<I", lie, starts[2] + 4, 70000)
cases.append(("lie", bytes(lie), f"cut short at offset {starts[2]}: the datagram record there needs 70000 bytes after its header"))
lie2 = bytearray(good); struct.pack_into("<I", lie2, starts[3] + 4, 0x7FFFFFFF)
cases.append(("lie2", bytes(lie2), f"offset {starts[3]}: the datagram record claims 2147483647 bytes"))
with open(f"{work}/cases.txt", "w") as out:
    for name, data, expect in cases:
        open(f"{work}/{name}.plxtake", "wb").write(data)
        out.write(f"{name}\t{expect}\n")
PY
while IFS=$'\t' read -r name expect; do
    set +e
    "${run[@]}" "$sim" --command-port 0 --data-port 0 --replay "$work/$name.plxtake" \
        > "$work/bad.out" 2> "$work/bad.err"
    status=$?
    set -e
    [ "$status" -eq 2 ] || { echo "$name: exit status $status, expected 2"; cat "$work/bad.err"; exit 1; }
    grep -qF "pallux-sim: $work/$name.plxtake: $expect" "$work/bad.err" ||
        { echo "$name: expected \"$expect\""; cat "$work/bad.err"; exit 1; }
done < "$work/cases.txt"
grep -q -- "--salvage plays its 3 whole records" <(
    "${run[@]}" "$sim" --replay "$work/boundary3.plxtake" 2>&1 || true)

# A take cut short by a crash plays with --salvage up to its last whole record.
start_sim "$work/salvage-sim.log" "$sim" --replay "$work/boundary7.plxtake" --salvage --loop
"${run[@]}" "$listen" --multicast-address "$sim_group" --command-port "$cp" --data-port "$dp" --json --verbosity 0 --frames 5 \
    --timeout 2 > "$work/salvage.jsonl"
[ "$(grep -c '"frame"' "$work/salvage.jsonl")" -eq 5 ]
echo "takes: all well"
