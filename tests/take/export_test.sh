#!/usr/bin/env bash
# export_test.sh csv|bvh SIM LISTEN TAKE [BLENDER]: takes recorded by pallux-listen from
# pallux-sim (Halden by multicast; Ostra with toes by unicast with two skeletons; Ostra
# without toes) are exported by pallux-take. csv: each CSV holds the take's values
# (check_csv.py), and damaged or ambiguous takes are refused with a message, exit status 2
# and no output file, as pallux-sim --replay refuses them. bvh: Blender's own BVH importer
# reads each BVH file and its joints lie on the take's segment positions (check_bvh.py).
set -euo pipefail
mode=$1 sim=$2 listen=$3 take=$4 blender=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../net/sim_ports.sh"
read -r -a run <<< "${OSTRA_EMULATOR:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/take-export.XXXXXX")
trap 'stop_all_sims; rm -rf "$work"' EXIT
# The rotation sense is measured from each take; TAKE_EXPORT_SENSE names it instead.
sense=(${TAKE_EXPORT_SENSE:+--rotation-sense "$TAKE_EXPORT_SENSE"})
failed=0

record() {  # record NAME SIM_FLAGS...: NAME.plxtake of 150 frames
    local name=$1
    shift
    start_sim "$work/$name-sim.log" "$sim" --frames 400 --delay 1 --seed 3 "$@"
    local unicast=()
    [[ " $* " == *" --unicast "* ]] && unicast=(--unicast)
    "${run[@]}" "$listen" --command-port "$cp" --data-port "$dp" --multicast-address "$sim_group" \
        "${unicast[@]}" --frames 150 \
        --record "$work/$name.plxtake" > "$work/$name-listen.log" 2>&1 ||
        { cat "$work/$name-listen.log"; exit 1; }
    stop_sim
}

export_ok() {  # export_ok TAKE OUT FLAGS...
    local t=$1 out=$2
    shift 2
    "${run[@]}" "$take" export "$t" "$out" "${sense[@]}" "$@" 2> "$work/err" ||
        { echo "FAIL: pallux-take export $t $out $*: $(cat "$work/err")"; failed=1; return 1; }
}

refused() {  # refused WHAT WANTED_TEXT TAKE OUT FLAGS...: exit 2, the text, no file
    local what=$1 text=$2 t=$3 out=$4
    shift 4
    local status=0
    "${run[@]}" "$take" export "$t" "$out" "${sense[@]}" "$@" 2> "$work/err" || status=$?
    if [ "$status" -ne 2 ] || ! grep -qF -- "$text" "$work/err" || [ -e "$out" ] ||
        [ -e "$out.part" ]; then
        echo "FAIL: $what: status $status, message: $(cat "$work/err")"
        failed=1
    else
        echo "ok: $what: $(cat "$work/err")"
    fi
}

record halden --app halden --rigid-bodies 1
record ostra-toes --app ostra --toes --skeletons 2 --rigid-bodies 2 --unicast
record ostra --app ostra --protocol 2.1
# A server whose quaternions turn by the left-hand rule, where the simulator can play one.
takes_bvh=("halden Walker1 1" "ostra-toes Walker2 1" "ostra-toes Walker1 4" "ostra Walker1 2")
if "$sim" --help 2>&1 | grep -q -- --rotation-sense; then
    record halden-left --app halden --rotation-sense left-hand
    record ostra-left --app ostra --toes --rotation-sense left-hand --unicast
    takes_bvh+=("halden-left Walker1 1" "ostra-left Walker1 3")
fi

if [ "$mode" = bvh ]; then
    for take_case in "${takes_bvh[@]}"; do
        read -r name skeleton every <<< "$take_case"
        out="$work/$name-$skeleton-$every.bvh"
        export_ok "$work/$name.plxtake" "$out" --skeleton "$skeleton" --every "$every" || continue
        "$blender" -b --factory-startup --python-exit-code 1 --python "$here/check_bvh.py" -- \
            "$work/$name.plxtake" "$out" "$skeleton" "$every" > "$work/check.log" 2>&1 ||
            { failed=1; echo "FAIL: $name $skeleton every $every:"; }
        grep -A20 '^check_bvh' "$work/check.log" || tail -20 "$work/check.log"
    done
    exit $failed
fi

for take_case in "halden 1 -" "ostra-toes 1 -" "ostra-toes 5 Walker2" "ostra 3 -"; do
    read -r name every skeleton <<< "$take_case"
    out="$work/$name-$every.csv"
    flags=(--every "$every")
    [ "$skeleton" != - ] && flags+=(--skeleton "$skeleton") || skeleton=""
    export_ok "$work/$name.plxtake" "$out" "${flags[@]}" || continue
    python3 "$here/check_csv.py" "$work/$name.plxtake" "$out" "$every" $skeleton || failed=1
done

# Damaged takes: refused here as pallux-sim --replay refuses them.
good="$work/halden.plxtake"
size=$(stat -c %s "$good")
head -c $((size - 30)) "$good" > "$work/cut.plxtake"
printf 'not a take at all, just text\n' > "$work/foreign.plxtake"
cp "$good" "$work/bad-length.plxtake"
printf '\xff\xff\xff\x7f' | dd of="$work/bad-length.plxtake" bs=1 seek=20 conv=notrunc 2>/dev/null
for damaged in cut foreign bad-length; do
    t="$work/$damaged.plxtake"
    status=0
    "${run[@]}" "$sim" --replay "$t" --command-port 0 --data-port 0 > /dev/null 2> "$work/sim-err" ||
        status=$?
    reason=$(sed -n "s|^pallux-sim: $t: ||p" "$work/sim-err")
    [ "$status" -eq 2 ] && [ -n "$reason" ] ||
        { echo "FAIL: pallux-sim --replay took the $damaged take ($status)"; failed=1; }
    refused "$damaged take" "$t: $reason" "$t" "$work/$damaged.bvh"
    refused "$damaged take as CSV" "$t: $reason" "$t" "$work/$damaged.csv"
done
# --salvage, as there, gives the whole records of the take cut short.
export_ok "$work/cut.plxtake" "$work/salvaged.csv" --salvage &&
    python3 "$here/check_csv.py" "$work/cut.plxtake" "$work/salvaged.csv" 1 || failed=1
refused "missing take" "$work/none.plxtake" "$work/none.plxtake" "$work/none.bvh"
refused "two skeletons, none chosen" "2 skeletons (Walker1, Walker2): --skeleton NAME" \
    "$work/ostra-toes.plxtake" "$work/two.bvh"
refused "no such skeleton" 'no skeleton named "Nobody" (it holds Walker1, Walker2)' \
    "$work/ostra-toes.plxtake" "$work/nobody.bvh" --skeleton Nobody
refused "every 0" "--every takes a whole number from 1" "$good" "$work/zero.bvh" --every 0
refused "unknown output kind" "ends in .bvh or .csv" "$good" "$work/out.txt"
# A refusal leaves a file already there as it was.
echo "kept" > "$work/kept.bvh"
"${run[@]}" "$take" export "$work/cut.plxtake" "$work/kept.bvh" "${sense[@]}" 2> /dev/null || true
[ "$(cat "$work/kept.bvh")" = kept ] || { echo "FAIL: a refused export changed the file"; failed=1; }
exit $failed
