#!/usr/bin/env bash
# The main job on its built-in default: a simulated capture server on loopback, on free ports,
# and pallux-listen receiving its stream through PalluxClient. Ends by itself after a few
# seconds with pallux-listen's summary.
#
#   scripts/stream-demo.sh              multicast
#   scripts/stream-demo.sh --unicast    unicast
#   BUILD_DIR=build-x scripts/...       build (or reuse) in another folder than build/
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
mode=()
for arg in "$@"; do
    case "$arg" in
        --unicast) mode=(--unicast) ;;
        *) echo "usage: scripts/stream-demo.sh [--unicast]" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/stream-demo.XXXXXX")
source tests/net/sim_ports.sh
trap 'stop_all_sims; rm -rf "$work"' EXIT

sim=$build/tools/pallux-sim/pallux-sim
listen=$build/tools/pallux-listen/pallux-listen
if [ ! -x "$sim" ] || [ ! -x "$listen" ]; then
    source scripts/packages.sh
    ensure_packages
    echo "== building pallux-sim and pallux-listen in $build"
    source scripts/build-folder.sh
    configure_build "$build"
    cmake --build "$build" --target pallux-sim pallux-listen -j "${JOBS:-$(nproc)}"
fi

# Free ports and a group of its own: the simulator binds port 0 and says which ports it got.
# It stops by itself.
start_sim "$work/sim.log" "$sim" --local 127.0.0.1 --duration 6 "${mode[@]}"
head -n 2 "$work/sim.log"

# Three seconds of the stream at the simulator's 100 frames a second.
"$listen" --local 127.0.0.1 --server 127.0.0.1 --command-port "$cp" --data-port "$dp" \
    --multicast-address "$sim_group" --frames 300 --timeout 5 "${mode[@]}"
