# Sourced by test scripts that run pallux-sim beside a client of theirs.
#
#   start_sim LOG SIM FLAGS...   starts SIM (through OSTRA_EMULATOR in a cross build) on free
#                                ports with FLAGS, logging to LOG (a new file per run, so that
#                                no earlier run's ports are read); sets sim_pid, cp and dp
#   stop_sim                     ends it
# The caller's EXIT trap should run stop_sim.

sim_pid=""

start_sim() {
    local log=$1 sim=$2
    shift 2
    local emulator=()
    read -r -a emulator <<< "${OSTRA_EMULATOR:-}"
    rm -f "$log"
    "${emulator[@]}" "$sim" --command-port 0 --data-port 0 "$@" > "$log" 2>&1 &
    sim_pid=$!
    local ports=""
    for _ in $(seq 200); do
        ports=$(sed -n 's/.*command port \([0-9]*\), data port \([0-9]*\).*/\1 \2/p' "$log" \
                2>/dev/null)
        [ -n "$ports" ] && break
        sleep 0.05
    done
    [ -n "$ports" ] || { cat "$log"; return 1; }
    read -r cp dp <<< "$ports"
}

stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}
