# Sourced by the check scripts: stages that tell how long they took, and a sign of life from
# the long ones.
#
#   stage NAME        ends the stage before (printing its duration) and begins NAME
#   end_stage         ends the current stage
#   beating CMD...    runs CMD, printing a line at least every 15 s while it runs (for commands
#                     whose output comes only at the end); CMD's exit status
#   beating_to LOG CMD...  the same, with CMD's output written to LOG

stage_name=""
stage_start=0

end_stage() {
    if [ -n "$stage_name" ]; then
        echo "-- $stage_name: $(($(date +%s) - stage_start)) s"
        stage_name=""
    fi
}

stage() {
    end_stage
    stage_name=$1
    stage_start=$(date +%s)
    echo "== $1"
}

beating() {
    local began what=${stage_name:-$1}
    began=$(date +%s)
    (
        trap 'exit 0' TERM
        while sleep "${OSTRA_HEARTBEAT_SECONDS:-15}"; do
            echo "   ... $what: still running after $(($(date +%s) - began)) s"
        done
    ) &
    local beat=$! status=0
    if [ -n "${beating_log:-}" ]; then
        "$@" > "$beating_log" 2>&1 || status=$?
    else
        "$@" || status=$?
    fi
    kill "$beat" 2>/dev/null || true
    wait "$beat" 2>/dev/null || true
    return "$status"
}

beating_to() {
    local beating_log=$1
    shift
    beating "$@"
}
