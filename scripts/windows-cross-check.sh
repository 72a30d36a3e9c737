#!/usr/bin/env bash
# The stream between the two platforms, on 127.0.0.1 and free ports, multicast and unicast:
# the Windows listener from the Windows simulator, the Linux listener from the Windows
# simulator and the Windows listener from the Linux simulator. The Windows programs run under
# Wine (scripts/wine-run.sh, in the Windows build's prefix).
#
#   scripts/windows-cross-check.sh LINUX_BUILD WINDOWS_BUILD
#
# LINUX_BUILD holds tools/pallux-sim/pallux-sim and tools/pallux-listen/pallux-listen,
# WINDOWS_BUILD bin/pallux-sim.exe and bin/pallux-listen.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "$1")
windows=$(realpath "$2")
frames=50

work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-cross.XXXXXX")
source tests/net/sim_ports.sh
trap 'stop_all_sims; rm -rf "$work"' EXIT
runs=0

# run PLATFORM PROGRAM ARGUMENTS...
run() {
    local platform=$1 program=$2
    shift 2
    if [ "$platform" = windows ]; then
        scripts/wine-run.sh "$windows/wineprefix" "$windows/bin/$program.exe" "$@"
    else
        "$linux/tools/$program/$program" "$@"
    fi
}

# check SIM_PLATFORM LISTEN_PLATFORM MODE_FLAG...: one simulator, one listener, one mode.
check() {
    local sim=$1 listen=$2
    shift 2
    local what="$listen listener from the $sim simulator, ${1:-multicast}"
    what=${what/--unicast/unicast}
    # Bounded: the simulator ends by itself, the listener after its frames or its time-out.
    local emulator="" program="$linux/tools/pallux-sim/pallux-sim"
    if [ "$sim" = windows ]; then
        emulator="scripts/wine-run.sh $windows/wineprefix" program="$windows/bin/pallux-sim.exe"
    fi
    OSTRA_EMULATOR=$emulator start_sim "$work/sim-$((++runs)).log" "$program" --duration 30 \
        --rate 200 --quiet "$@" || { echo "FAILED: $what: the simulator did not start"; exit 1; }
    if ! run "$listen" pallux-listen --command-port "$cp" --data-port "$dp" --frames "$frames" \
            --multicast-address "$sim_group" --json --verbosity 0 "$@" > "$work/out.jsonl" 2> "$work/listen.err"; then
        echo "FAILED: $what: the listener received nothing"
        cat "$work/listen.err"
        exit 1
    fi
    python3 - "$work/out.jsonl" "$frames" "$what" <<'PY'
import json, sys
path, want, what = sys.argv[1], int(sys.argv[2]), sys.argv[3]
lines = [json.loads(l) for l in open(path) if l.strip()]
kinds = [next(iter(o)) for o in lines]
frames = [o for o in lines if "frame" in o]
ok = (kinds[:2] == ["server", "models"] and lines[0]["server"]["app"] == "Halden"
      and len(frames) == want and all(f["rigidBodies"] == 1 for f in frames)
      and kinds[-1] == "summary" and lines[-1]["summary"]["framesReceived"] == want)
print(("ok: " if ok else "FAILED: ") + what + ": %d frames" % len(frames))
sys.exit(0 if ok else 1)
PY
    stop_sim
}

for mode in "" --unicast; do
    flag=()
    [ -n "$mode" ] && flag=("$mode")
    check windows windows "${flag[@]}"
    check windows linux "${flag[@]}"
    check linux windows "${flag[@]}"
done
echo "cross-platform stream: all well"
