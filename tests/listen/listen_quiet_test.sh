#!/usr/bin/env bash
# listen_quiet_test.sh SIM LISTEN: pallux-listen's --quiet (only the summary and --stats
# lines), its idle wait (no wake-ups while nothing arrives, a signal ends it at once), and,
# in a network namespace of its own (root only), datagrams with a bad checksum counted apart
# from a full receive buffer, in both modes.
set -euo pipefail
sim=$1 listen=$2
source "$(dirname "$0")/../net/sim_ports.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/listen-quiet.XXXXXX")
ns=""
trap 'stop_sim; [ -n "$ns" ] && ip netns del "$ns" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
group="239.255.$((RANDOM % 256)).$((RANDOM % 254 + 1))"

# 1. --quiet: a summary and the stats lines, nothing else, as text and as JSON.
start_sim "$work/sim.log" "$sim" --rate 200 --frames 300 --delay 1 --quiet --multicast-address "$group"
"$listen" --command-port "$cp" --data-port "$dp" --multicast-address "$group" --quiet \
    --stats 0.5 --timeout 1 > "$work/quiet.txt" 2> "$work/quiet.err" || fail "quiet run: $?"
stop_sim
grep -v -E '^(stats|summary): ' "$work/quiet.txt" && fail "--quiet printed other lines"
[ -s "$work/quiet.err" ] && fail "--quiet wrote to stderr: $(cat "$work/quiet.err")"
grep -q '^summary: 300 frames received' "$work/quiet.txt" || fail "no summary: $(cat "$work/quiet.txt")"
[ "$(grep -c '^stats: ' "$work/quiet.txt")" -ge 2 ] || fail "too few stats lines"
start_sim "$work/sim2.log" "$sim" --rate 200 --frames 100 --delay 1 --quiet --unicast
"$listen" --command-port "$cp" --data-port "$dp" --unicast --quiet --json --timeout 1 \
    > "$work/quiet.json" || fail "quiet JSON run: $?"
stop_sim
[ "$(wc -l < "$work/quiet.json")" = 1 ] || fail "JSON lines: $(cat "$work/quiet.json")"
grep -q '^{"summary":{"framesReceived":100,' "$work/quiet.json" || fail "$(cat "$work/quiet.json")"
echo "ok: --quiet"

# 2. Idle: the server answers but streams nothing for a while. The main thread sleeps until
# the timeout (no 20 ms poll); SIGTERM ends the wait at once.
start_sim "$work/sim3.log" "$sim" --rate 100 --delay 30 --quiet --multicast-address "$group"
"$listen" --command-port "$cp" --data-port "$dp" --multicast-address "$group" --quiet \
    --timeout 20 > /dev/null 2>&1 &
pid=$!
sleep 1.5  # connected, waiting for the first frame
switches() { sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "/proc/$pid/task/$pid/status"; }
first=$(switches)
sleep 2
woke=$(( $(switches) - first ))
[ "$woke" -le 5 ] || fail "the idle main thread woke $woke times in 2 s"
started=$(date +%s%N)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
took=$(( ($(date +%s%N) - started) / 1000000 ))
stop_sim
[ "$status" = 1 ] || fail "interrupted before any frame: status $status"  # none arrived
[ "$took" -lt 1500 ] || fail "SIGTERM took $took ms to end the wait"
echo "ok: idle wait ($woke wake-ups in 2 s, ended $took ms after SIGTERM)"

# 3. Bad checksums, in a namespace where no other socket adds to the system's counts.
if [ "$(id -u)" != 0 ] || ! command -v ip > /dev/null || [ -n "${OSTRA_EMULATOR:-}" ]; then
    echo "skipped: bad checksums need root and network namespaces"
    exit 0
fi
ns="ostra-listen-$$-$RANDOM"
ip netns add "$ns"
ip -n "$ns" link set lo up
inside=(ip netns exec "$ns")
# UDP datagrams whose checksum is wrong, from a raw socket, to every UDP port of a process.
corrupt() {  # pid count
    "${inside[@]}" python3 - "$1" "$2" <<'PY'
import os, socket, struct, sys
pid, count = sys.argv[1], int(sys.argv[2])
inodes = {int(os.readlink(f"/proc/{pid}/fd/{f}")[8:-1]) for f in os.listdir(f"/proc/{pid}/fd")
          if os.readlink(f"/proc/{pid}/fd/{f}").startswith("socket:[")}
ports = {int(l.split()[1].split(":")[1], 16) for l in open(f"/proc/{pid}/net/udp").readlines()[1:]
         if int(l.split()[9]) in inodes}
raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)
payload = b"\x07\x00\x04\x00" + b"\0" * 4
for port in sorted(ports):
    for _ in range(count):  # bounded: count datagrams to each port
        raw.sendto(struct.pack("!HHHH", 40000, port, 8 + len(payload), 0x1234) + payload,
                   ("127.0.0.1", port))
print(len(ports))
PY
}
for mode in "" --unicast; do
    "${inside[@]}" "$sim" --command-port 0 --data-port 0 --rate 200 --duration 4 --quiet \
        $mode > "$work/ns-sim.log" 2>&1 &
    simpid=$!
    for _ in $(seq 100); do grep -q 'command port' "$work/ns-sim.log" && break; sleep 0.05; done
    read -r cp dp <<< "$(sed -n 's/.*command port \([0-9]*\), data port \([0-9]*\).*/\1 \2/p' \
        "$work/ns-sim.log")"
    "${inside[@]}" "$listen" --command-port "$cp" --data-port "$dp" $mode --quiet --json \
        --timeout 1 > "$work/ns.json" 2> "$work/ns.err" &
    lpid=$!
    sleep 1
    # The listener's own pid inside `ip netns exec`: the child of that process.
    target=$(pgrep -P "$lpid" || echo "$lpid")
    # A listener gone already (no frame in its first second) is told by its status below.
    ports=$(corrupt "$target" 25) || ports=0
    wait "$lpid" || fail "listener in the namespace ended with $?: $(cat "$work/ns.json" \
        "$work/ns.err"); the server said: $(cat "$work/ns-sim.log")"
    wait "$simpid" || true
    expected=$((ports * 25))
    python3 - "$work/ns.json" "$expected" "${mode:-multicast}" <<'PY' || exit 1
import json, sys
summary = json.loads(open(sys.argv[1]).read().splitlines()[-1])["summary"]
want = int(sys.argv[2])
got = {k: summary[k] for k in ("systemDrops", "bufferDrops", "checksumDrops",
                               "systemChecksumErrors", "systemBufferErrors")}
# Kernels count such a datagram in the socket's drops, or discard it before the socket sees it
# (this one's): either way the system's count has them all, and none is a full buffer.
ok = (got["systemChecksumErrors"] == want and got["systemBufferErrors"] == 0
      and got["bufferDrops"] == 0 and got["checksumDrops"] == got["systemDrops"]
      and got["systemDrops"] in (0, want))
print(("ok" if ok else "FAILED") + f": bad checksums, {sys.argv[3]}: {got}, {want} sent")
sys.exit(0 if ok else 1)
PY
done
