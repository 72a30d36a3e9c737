#!/usr/bin/env bash
# The panel on both platforms: the same ostra-host script against the same seeded simulator on
# Linux and under Wine, whose outputs must agree (scripts/compare-host-output.py), for a Halden
# server over multicast and an Ostra server with toes over unicast, each with its own simulator
# in the program; then once with the Linux simulator serving the Windows program. Last, the
# demo under Wine and the panel's picture from it. The Windows programs run on the X display
# of OSTRA_WINE_DISPLAY (scripts/test-windows.sh starts an Xvfb).
#
#   scripts/windows-panel-check.sh LINUX_BUILD WINDOWS_BUILD
#
# LINUX_BUILD holds ostra-host and tools/pallux-sim/pallux-sim, WINDOWS_BUILD bin/ostra-host.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "$1")
windows=$(realpath "$2")
frames=100

work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-panel.XXXXXX")
source tests/net/sim_ports.sh
trap 'stop_all_sims; [ -n "${OSTRA_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# A Linux path as the Windows programs see it (Windows takes forward slashes too).
wine_path() {
    echo "Z:$1"
}

# script NAME SIM ADDRESS COMMAND_PORT DATA_PORT MULTICAST TRANSPORT SERVER ROOT PICTURE
# ($skeleton: the line that picks the Biped's skeleton type, if any)
script() {
    sed -e "s|@SIM@|$2|" -e "s|@ADDRESS@|$3|" -e "s|@COMMAND_PORT@|$4|" \
        -e "s|@DATA_PORT@|$5|" -e "s|@MULTICAST@|$6|" -e "s|@TRANSPORT@|$7|" \
        -e "s|@SERVER@|$8|" -e "s|@ROOT_INDEX@|$9|" \
        -e "s|@PICTURE@|${10}|" -e "s|@SKELETON@|${skeleton:-}|" -e "s|@FRAMES@|$frames|g" \
        tests/win32/scripts/record-compare.osh.in > "$work/$1.osh"
}

run_linux() {  # NAME
    "$linux/ostra-host" "$work/$1.osh" > "$work/$1.out" 2> "$work/$1.err" ||
        { echo "FAILED: $1 on Linux"; cat "$work/$1.err"; exit 1; }
}

run_windows() {  # NAME
    scripts/wine-run.sh "$windows/wineprefix" "$windows/bin/ostra-host.exe" \
        "$(wine_path "$work/$1.osh")" > "$work/$1.out" 2> "$work/$1.err" ||
        { echo "FAILED: $1 under Wine"; cat "$work/$1.err"; exit 1; }
}

compare() {  # WHAT LINUX_NAME WINDOWS_NAME
    echo -n "-- $1: "
    python3 scripts/compare-host-output.py "$work/$2.out" "$work/$3.out" ||
        { echo "FAILED: $1"; exit 1; }
}

# The stream starts once the panel records: connecting and attaching take well under that.
delay=6
seeded="--seed 7 --frames $frames --delay $delay"
inprocess=('$SIM_ADDRESS' '$SIM_COMMAND_PORT' '$SIM_DATA_PORT' '$SIM_MULTICAST')

for case in halden-multicast ostra-unicast; do
    if [ $case = halden-multicast ]; then
        sim="sim $seeded" transport="" server="" skeleton="" root=21
    else
        sim="sim $seeded --app ostra --toes --unicast" transport="click 1059" server="click 1062"
        skeleton="click 1038" root=26
    fi
    script "$case-linux" "$sim" "${inprocess[@]}" "$transport" "$server" $root \
        "$work/$case-linux.png"
    script "$case-windows" "$sim" "${inprocess[@]}" "$transport" "$server" $root \
        "$(wine_path "$work/$case-windows.png")"
    run_linux "$case-linux" &
    linux_pid=$!
    run_windows "$case-windows"
    wait $linux_pid
    compare "$case, each platform with its own simulator" "$case-linux" "$case-windows"
    python3 scripts/check-png.py "$work/$case-windows.png" +250 +700
done

# The Linux simulator serving the panel on each platform in turn, to a group of its own (the
# same for both, so that the two outputs compare).
group="239.255.$((RANDOM % 256)).$((RANDOM % 254 + 1))"
linux_sim() {  # NAME: starts it, writes NAME.osh for its ports
    # shellcheck disable=SC2086
    start_sim "$work/sim-$1.log" "$linux/tools/pallux-sim/pallux-sim" $seeded \
        --multicast-address "$group" ||
        { echo "FAILED: the Linux simulator did not start"; exit 1; }
    skeleton="" script "$1" "" 127.0.0.1 "$cp" "$dp" "$sim_group" "" "" 21 "$2"
}
linux_sim across-linux "$work/across-linux.png"
run_linux across-linux
stop_sim
linux_sim across-windows "$(wine_path "$work/across-windows.png")"
run_windows across-windows
stop_sim
compare "the Linux simulator, Halden over multicast" across-linux across-windows

# The demo under Wine: the whole workflow, and the panel's picture once connected and attached.
echo "-- the demo under Wine"
scripts/wine-run.sh "$windows/wineprefix" "$windows/bin/ostra-host.exe" demo \
    --out "$(wine_path "$work/demo")" --preview-ms 500 --record-frames 100 \
    > "$work/demo.out" 2> "$work/demo.err" || { echo "FAILED: the demo"; cat "$work/demo.err"; exit 1; }
grep -q '"text":"Successfully connected to Halden"' "$work/demo.out" &&
    grep -q '"node":"Dancer","keys"' "$work/demo.out" ||
    { echo "FAILED: the demo did not connect and set keys"; cat "$work/demo.out" "$work/demo.err"; exit 1; }
python3 scripts/check-png.py "$work/demo/panel.png" +250 +700
if [ -n "${OSTRA_KEEP_PANEL:-}" ]; then
    cp "$work/demo/panel.png" "$OSTRA_KEEP_PANEL"
fi
