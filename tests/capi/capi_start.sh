# Sourced by the scripts that test the C interface from outside the tree: their start-up.
#
#   capi_start NAME BUILD CMAKE   makes work (a fresh folder, removed at exit with every
#                                 simulator started), reads run (OSTRA_EMULATOR: a cross
#                                 build runs its programs through it) and installs BUILD
#                                 into prefix ($work/prefix)
#   stream_each PROGRAM ARGS...   runs PROGRAM ARGS MODE COMMAND_PORT DATA_PORT GROUP APP, as
#                                 capi_stream.h reads them, against a fresh pallux-sim ($sim)
#                                 for each of multicast from Halden and unicast from Ostra
source "$(dirname "${BASH_SOURCE[0]}")/../net/sim_ports.sh"

capi_start() {
    local name=$1 build=$2 cmake=$3
    work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-$name.XXXXXX")
    trap 'stop_all_sims; rm -rf "$work"' EXIT
    read -r -a run <<< "${OSTRA_EMULATOR:-}"
    prefix=$work/prefix
    "$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"
}

stream_runs=0
stream_each() {
    local setting mode app app_flag unicast status
    for setting in "0 Halden halden" "1 Ostra ostra"; do
        read -r mode app app_flag <<< "$setting"
        unicast=()
        [ "$mode" = 1 ] && unicast=(--unicast)
        start_sim "$work/sim-$((++stream_runs)).log" "$sim" --duration 20 --rate 200 --quiet \
            --app "$app_flag" "${unicast[@]}"
        status=0
        "${run[@]}" "$@" "$mode" "$cp" "$dp" "$sim_group" "$app" || status=$?
        stop_sim
        [ "$status" -eq 0 ] || { echo "$(basename "$1"), $app, mode $mode: exit $status"; exit 1; }
        echo "ok: $(basename "$1") streams from $app, mode $mode"
    done
}
