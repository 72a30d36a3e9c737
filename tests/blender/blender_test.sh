#!/usr/bin/env bash
# blender_test.sh CASE SIM LISTEN MODULE BLENDER [ZIP|DEMO_OUT]: the add-on in Blender against
# pallux-sim, one case per CTest test.
#   record   headless recording: Halden by multicast (and a Workbench picture in DEMO_OUT),
#            Ostra with toes by unicast with two skeletons and two rigid bodies, Ostra without
#            toes with frames lost, repeated and late, Halden counting again every 150 frames,
#            and left-hand servers; check_record.py compares every keyed frame with the stream
#   preview  the live preview in a window under Xvfb, Halden and Ostra with toes
#   bad      no server, no module, refused settings: a message and nothing made, in the panel
#            and in record.py (exit status 1, no file)
#   install  the zip installed by Blender's add-on preferences works on its own
set -euo pipefail
case=$1 sim=$2 listen=$3 module=$4 blender=$5 extra=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../net/sim_ports.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/blender-test.XXXXXX")
trap 'stop_all_sims; rm -rf "$work"' EXIT
export OSTRAMOCAP_LIBRARY=$module
# The rotation sense is measured from the stream; BLENDER_TEST_SENSE names it instead.
sense=${BLENDER_TEST_SENSE:-measured}
failed=0
b() { "$blender" -b --factory-startup --python-exit-code 1 "$@"; }

# Servers whose quaternions turn by the left-hand rule, where the simulator can play one.
left=()
"$sim" --help 2>&1 | grep -q -- --rotation-sense && left=(--rotation-sense left-hand)

case $case in
record)
    runs=("halden|--app halden --rigid-bodies 1|--frames 120|render"
           "ostra-toes|--app ostra --toes --skeletons 2 --rigid-bodies 2 --unicast|--frames 60 --every 2 --unicast|"
           "ostra|--app ostra --drop 0.05 --duplicate 0.05 --reorder 0.05 --seed 4|--frames 80|"
           "halden-restarts|--app halden --restart-every 150|--frames 400|")
    if [ ${#left[@]} -gt 0 ]; then
        runs+=("halden-left|--app halden ${left[*]} --unicast|--frames 60 --unicast|"
                "ostra-toes-left|--app ostra --toes ${left[*]}|--frames 60 --every 3|")
    fi
    for run_case in "${runs[@]}"; do
        IFS='|' read -r name simflags recflags render <<< "$run_case"
        # shellcheck disable=SC2086
        start_sim "$work/$name-sim.log" "$sim" --duration 30 $simflags
        extra_args=()
        [ -n "$render" ] && extra_args=(--render "$extra/blender-walk.png")
        # shellcheck disable=SC2086
        b --python "$here/check_record.py" -- --command-port "$cp" --data-port "$dp" \
            --multicast-address "$sim_group" $recflags \
            --rotation-sense "$sense" --out "$work/$name.blend" "${extra_args[@]}" \
            > "$work/$name.log" 2>&1 || { failed=1; echo "FAIL: $name"; tail -20 "$work/$name.log"; }
        grep -A20 '^check_record' "$work/$name.log" || true
        stop_sim
    done
    ;;
preview)
    for simflags in "--app halden" "--app ostra --toes --rigid-bodies 2 ${left[*]}"; do
        # shellcheck disable=SC2086
        start_sim "$work/sim.log" "$sim" --duration 40 $simflags
        CHECK_SENSE=$sense timeout 120 xvfb-run -a "$blender" --factory-startup \
            --python "$here/check_preview.py" -- "$cp" "$dp" "$sim_group" > "$work/preview.log" 2>&1 ||
            { failed=1; echo "FAIL: preview with $simflags"; tail -20 "$work/preview.log"; }
        grep -A20 '^check_preview' "$work/preview.log" || true
        stop_sim
    done
    ;;
bad)
    # A port where nothing answers: one the simulator had, after it has gone.
    start_sim "$work/sim.log" "$sim" --duration 5
    port=$cp data=$dp
    stop_sim
    for c in no-server no-module refused; do
        lib=$module
        [ "$c" = no-module ] && lib=$work/nowhere/libOstraMoCap.so
        OSTRAMOCAP_LIBRARY=$lib b --python "$here/check_bad.py" -- "$c" "$port" "$data" \
            > "$work/$c.log" 2>&1 || { failed=1; echo "FAIL: panel $c"; tail "$work/$c.log"; }
        grep -A5 '^check_bad' "$work/$c.log" || true
        flags=(--command-port "$port" --data-port "$data" --frames 10 --out "$work/$c.blend")
        [ "$c" = refused ] && flags+=(--server "not an address")
        status=0
        OSTRAMOCAP_LIBRARY=$lib b --python "$here/../../blender/record.py" -- "${flags[@]}" \
            > "$work/$c-record.log" 2>&1 || status=$?
        line=$(grep '^record.py: ' "$work/$c-record.log" || true)
        if [ "$status" -ne 1 ] || [ -z "$line" ] || [ -e "$work/$c.blend" ]; then
            failed=1
            echo "FAIL: record.py $c: status $status"
            tail "$work/$c-record.log"
        else
            echo "ok: record.py $c: $line"
        fi
    done
    ;;
install)
    start_sim "$work/sim.log" "$sim" --duration 30 --app ostra --toes
    mkdir -p "$work/user"
    (cd "$work" && env -u OSTRAMOCAP_LIBRARY BLENDER_USER_SCRIPTS="$work/user" \
        "$blender" -b --factory-startup --python-exit-code 1 \
        --python "$here/check_install.py" -- "$extra" "$cp" "$dp" "$sim_group") \
        > "$work/install.log" 2>&1 ||
        { failed=1; tail -20 "$work/install.log"; }
    grep '^check_install\|^  ' "$work/install.log" || true
    ;;
*)
    echo "blender_test.sh: no case $case" >&2
    exit 2
    ;;
esac
exit $failed
