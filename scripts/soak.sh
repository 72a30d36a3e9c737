#!/usr/bin/env bash
# A reliability run anyone can repeat (not part of .ci/run):
#
#   scripts/soak.sh [SECONDS]        default 60; every case runs that long, all at once
#
# Runs pallux-sim and `pallux-listen --json --stats 1` on loopback, in both modes, through a
# clean stream, large frames, each fault flag of the simulator and a server restarted on the
# same ports halfway. Every frame the listener prints is checked against the simulator's own
# account (pallux-sim --account) by scripts/check-stream.py. Prints a table and exits non-zero
# when a case shows a true loss (sent but never received), a misread frame, memory growth of
# the listener, or a stuck stream (the listener falls behind or never sees the server again).
#
# Builds the two programs (Release) in build-soak/ unless SOAK_BUILD names a build that has
# them. Everything it writes goes to a temporary folder, kept when a case fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 10 ] || {
    echo "usage: scripts/soak.sh [SECONDS]  (10 or more, default 60)" >&2
    exit 2
}

# On a computer that others use too, a program of theirs may take a port of ours while the
# restarted server is away, or stream to one we picked. Root runs the cases in a network
# namespace of their own (its own loopback, gone when the run ends); anyone else shares the
# computer's loopback.
if [ -z "${SOAK_NETNS:-}" ] && [ "$(id -u)" = 0 ] && command -v unshare > /dev/null &&
    unshare --net true 2> /dev/null; then
    export SOAK_NETNS=1
    exec unshare --net bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/soak.XXXXXX")
build=${SOAK_BUILD:-build-soak}
if [ -z "${SOAK_BUILD:-}" ]; then
    echo "== building pallux-sim and pallux-listen in $build"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > "$work/configure.log" 2>&1 || {
        cat "$work/configure.log"
        echo "== soak FAILED: configuring $build (log in $work/configure.log)"
        exit 1
    }
    cmake --build "$build" -j "${JOBS:-6}" --target pallux-sim pallux-listen > "$work/build.log" \
        2>&1 || {
        tail -n 40 "$work/build.log"
        echo "== soak FAILED: building $build (log in $work/build.log)"
        exit 1
    }
fi
sim="$build/tools/pallux-sim/pallux-sim"
listen="$build/tools/pallux-listen/pallux-listen"
check="$root/scripts/check-stream.py"
source "$root/tests/net/sim_ports.sh"
[ -x "$sim" ] && [ -x "$listen" ] || { echo "== soak FAILED: no programs in $build"; exit 1; }

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# name|simulator flags
cases=(
    "clean|--rate 1000"
    "large frames|--rate 120 --skeletons 32 --rigid-bodies 20"
    "drop|--rate 500 --drop 0.01"
    "duplicate|--rate 500 --duplicate 0.02"
    "reorder|--rate 500 --reorder 0.02"
    "malformed|--rate 500 --malformed 0.01"
    "restart-every|--rate 500 --restart-every 5000"
    "server restart|--rate 500"
)

# The listener's resident memory (kB), threads and descriptors, once a second while it runs.
sample() {  # pid file
    while [ -d "/proc/$1" ]; do
        local rss threads fds
        rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null) || break
        threads=$(awk '/^Threads:/ {print $2}' "/proc/$1/status" 2>/dev/null) || break
        fds=$(ls "/proc/$1/fd" 2>/dev/null | wc -l) || break
        [ -n "$rss" ] && echo "$(date +%s.%N) $rss $threads $fds" >> "$2"
        sleep 1
    done
}

one_case() {  # dir mode flags...
    local dir=$1 mode=$2
    shift 2
    mkdir -p "$dir"
    local restart=0
    [[ "$dir" == *server-restart* ]] && restart=1
    local first=$seconds
    [ $restart = 1 ] && first=$((seconds / 2))
    # A group of its own: other programs on this computer may stream to a port it picks.
    local group="239.255.$((RANDOM % 256)).$((RANDOM % 254 + 1))"
    [ -z "$mode" ] && set -- "$@" --multicast-address "$group"
    start_sim "$dir/sim1.log" "$sim" --duration "$first" --quiet \
        --account "$dir/account1.jsonl" $mode "$@" ||
        { echo "simulator did not start" > "$dir/error"; return 0; }
    local simpid=$sim_pid
    local joined=()
    [ -z "$mode" ] && joined=(--multicast-address "$group")
    "$listen" --command-port "$cp" --data-port "$dp" --json --stats 1 --timeout 3 \
        --verbosity 0 "${joined[@]}" $mode > "$dir/listen.jsonl" 2> "$dir/listen.err" &
    local listenpid=$!
    sample "$listenpid" "$dir/samples" &
    local samplerpid=$!
    wait "$simpid" || true
    local accounts="$dir/account1.jsonl"
    if [ $restart = 1 ]; then
        sleep 1  # the server is away for a second, then back on the same ports
        "$sim" --command-port "$cp" --data-port "$dp" --duration "$((seconds - first))" \
            --quiet --account "$dir/account2.jsonl" $mode "$@" > "$dir/sim2.log" 2>&1 || true
        accounts="$accounts,$dir/account2.jsonl"
    fi
    wait "$listenpid" || true
    wait "$samplerpid" 2>/dev/null || true
    local every=0
    [[ " $* " =~ --restart-every\ ([0-9]+) ]] && every=${BASH_REMATCH[1]}
    python3 "$check" "$accounts" "$dir/listen.jsonl" --restart-every "$every" \
        > "$dir/result.json" 2> "$dir/check.err" || true
}

where="this computer's loopback"
[ -n "${SOAK_NETNS:-}" ] && where="a network namespace of its own"
echo "== $seconds s per case, ${#cases[@]} cases in each mode, all at once, on $where"
echo "   (output in $work)"
for mode in "" --unicast; do
    for c in "${cases[@]}"; do
        IFS='|' read -r name flags <<< "$c"
        dir="$work/${name// /-}${mode:+-unicast}"
        # shellcheck disable=SC2086
        one_case "$dir" "$mode" $flags &
        pids+=($!)
    done
done
for p in "${pids[@]}"; do wait "$p" || true; done
pids=()

status=0
python3 - "$work" "$seconds" <<'PY' || status=$?
import json, os, sys

work, seconds = sys.argv[1], int(sys.argv[2])
rows, failed = [], False
for name in sorted(os.listdir(work)):
    d = os.path.join(work, name)
    if not os.path.isdir(d):
        continue
    problems = []
    r = {}
    try:
        r = json.load(open(os.path.join(d, "result.json")))
    except Exception:
        problems.append("no result")
    samples = []
    if os.path.exists(os.path.join(d, "samples")):
        samples = [l.split() for l in open(os.path.join(d, "samples")) if l.strip()]
    # Memory from the third second (connected, first frames in) to the last reading.
    start = int(samples[min(2, len(samples) - 1)][1]) if samples else None
    end = int(samples[-1][1]) if samples else None
    threads = int(samples[-1][2]) if samples else None
    fds = int(samples[-1][3]) if samples else None
    if r:
        if r.get("trueLoss") is None or r["trueLoss"] > 0:
            problems.append("loss")
        if r.get("misread", 0) > 0 or r.get("unknown", 0) > 0:
            problems.append("misread")
        if r.get("runsReached", 0) < len(r.get("simDone", [])) or r.get("behind") is None or \
                r["behind"] > 1000:
            problems.append("stuck")
        if r.get("reported") != r.get("expected"):
            problems.append("counts")
    if start is not None and end - start > max(4096, start // 10):
        problems.append("memory")
    failed |= bool(problems)
    e, p = r.get("expected") or {}, r.get("reported") or {}
    rows.append([name, r.get("sent", "-"), r.get("received", "-"), r.get("trueMissing", "-"),
                 "%s/%s" % (p.get("missing", "-"), e.get("missing", "-")),
                 "%s/%s" % (p.get("duplicates", "-"), e.get("duplicates", "-")),
                 "%s/%s" % (p.get("outOfOrder", "-"), e.get("outOfOrder", "-")),
                 "%s/%s" % (p.get("restarts", "-"), e.get("restarts", "-")),
                 r.get("trueLoss", "-"), r.get("held", "-"), r.get("misread", "-"),
                 r.get("systemDrops", "-"),
                 start if start is not None else "-", end if end is not None else "-",
                 threads if threads is not None else "-", fds if fds is not None else "-",
                 "ok" if not problems else "FAIL " + ",".join(problems)])
head = ["case", "sent", "received", "missing", "missing rep/exp", "dup rep/exp",
        "order rep/exp", "restarts rep/exp", "lost", "held", "misread", "sys drops", "mem start kB",
        "mem end kB", "threads", "fds", "verdict"]
widths = [max(len(str(x)) for x in col) for col in zip(head, *rows)]
for row in [head] + rows:
    print("  ".join(str(x).ljust(w) for x, w in zip(row, widths)).rstrip())
print("missing: frames the simulator dropped or spoilt within what the listener saw; "
      "rep/exp: what the listener reported / what the simulator's account gives; lost: sent "
      "but never received; held: received but held back by the client for a ping reply; "
      "memory, threads and descriptors of the listener.")
sys.exit(1 if failed else 0)
PY
if [ $status = 0 ]; then
    rm -rf "$work"
    echo "== soak passed"
else
    echo "== soak FAILED (output kept in $work)"
fi
exit $status
