#!/usr/bin/env bash
# The main job on its built-in default: a simulated capture server on loopback, on free ports,
# and pallux-listen receiving its stream through PalluxClient. Ends by itself after a few
# seconds with pallux-listen's summary.
#
#   scripts/stream-demo.sh              multicast
#   scripts/stream-demo.sh --unicast    unicast
#   BUILD_DIR=build-x scripts/...       build (or reuse) in another folder
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-demo}
mode=()
for arg in "$@"; do
    case "$arg" in
        --unicast) mode=(--unicast) ;;
        *) echo "usage: scripts/stream-demo.sh [--unicast]" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/stream-demo.XXXXXX")
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    [ -n "$sim_pid" ] && wait "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

sim=$build/tools/pallux-sim/pallux-sim
listen=$build/tools/pallux-listen/pallux-listen
if [ ! -x "$sim" ] || [ ! -x "$listen" ]; then
    source scripts/packages.sh
    ensure_packages
    echo "== building pallux-sim and pallux-listen in $build"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
    cmake --build "$build" --target pallux-sim pallux-listen -j "${JOBS:-$(nproc)}"
fi

# Free ports: the simulator binds port 0 and says which ports it got. It stops by itself.
"$sim" --local 127.0.0.1 --command-port 0 --data-port 0 --duration 6 "${mode[@]}" \
    > "$work/sim.log" 2>&1 &
sim_pid=$!
ports=""
for _ in $(seq 50); do
    ports=$(sed -n 's/.*command port \([0-9]*\), data port \([0-9]*\).*/\1 \2/p' "$work/sim.log")
    [ -n "$ports" ] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$ports" ]; then
    echo "the simulator did not start:" >&2
    cat "$work/sim.log" >&2
    exit 1
fi
read -r command_port data_port <<< "$ports"
head -n 2 "$work/sim.log"

# Three seconds of the stream at the simulator's 100 frames a second.
"$listen" --local 127.0.0.1 --server 127.0.0.1 --command-port "$command_port" \
    --data-port "$data_port" --frames 300 --timeout 5 "${mode[@]}"
