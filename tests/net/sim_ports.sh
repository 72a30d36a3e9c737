# Sourced by every script that runs pallux-sim beside a client of its own (tests and scripts/).
#
#   start_sim LOG SIM FLAGS...   starts SIM (through OSTRA_EMULATOR in a cross build) on free
#                                ports with FLAGS, logging to LOG (a new file per run, so that
#                                no earlier run's ports are read), streaming by multicast to a
#                                group of its own unless FLAGS name one; sets sim_pid, cp, dp
#                                and sim_group (pass it to the listener's --multicast-address),
#                                (the one FLAGS name, if any), and adds sim_pid to sim_pids. Fails, showing LOG, when the
#                                simulator ends or names no ports within 20 s.
#   stop_sim                     ends the simulator started last
#   stop_all_sims                ends every simulator started
# The caller's EXIT trap should run stop_all_sims.
#
# The simulator holds the ports it names for as long as it runs, and the group is its own:
# nothing else streaming on this computer reaches the client, however busy it is.

sim_pid=""
sim_pids=()
sim_group=""

# The "command port N, data port M" of the simulator's first line in LOG, if it is there yet
# (the background process makes LOG).
sim_log_ports() {
    sed -n 's/.*command port \([0-9]*\), data port \([0-9]*\).*/\1 \2/p' "$1" 2>/dev/null || true
}

start_sim() {
    local log=$1 sim=$2
    shift 2
    local emulator=()
    read -r -a emulator <<< "${OSTRA_EMULATOR:-}"
    sim_group="239.255.$((RANDOM % 256)).$((RANDOM % 254 + 1))"
    local group=(--multicast-address "$sim_group") given=("$@") i
    for ((i = 0; i + 1 < ${#given[@]}; i++)); do
        if [ "${given[i]}" = --multicast-address ]; then
            group=() sim_group=${given[i + 1]}
        fi
    done
    rm -f "$log"
    "${emulator[@]}" "$sim" --command-port 0 --data-port 0 "${group[@]}" "$@" > "$log" 2>&1 &
    sim_pid=$!
    sim_pids+=("$sim_pid")
    local ports=""
    for _ in $(seq 400); do
        ports=$(sim_log_ports "$log")
        [ -n "$ports" ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$ports" ] || ports=$(sim_log_ports "$log")  # it may have ended having said them
    if [ -z "$ports" ]; then
        echo "the simulator named no ports ($sim $*):" >&2
        cat "$log" >&2 2>/dev/null || true
        return 1
    fi
    read -r cp dp <<< "$ports"
}

stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}

stop_all_sims() {
    local p
    for p in "${sim_pids[@]}"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    sim_pids=()
    sim_pid=""
}
