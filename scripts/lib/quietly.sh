# Sourced by the scripts that install packages or build for a long time:
#
#   quietly LOG WHAT COMMAND...
#
# says WHAT in one line on standard error and runs COMMAND (a function too)
# with its output in LOG; only when it fails is LOG shown, then its name.
# LOG is started afresh, so what is shown is this command's output alone.
quietly() {
    local log=$1 what=$2
    shift 2
    echo "$what" >&2
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "${what%%:*}: that failed; its output is above and in $log" >&2
        return 1
    fi
}
