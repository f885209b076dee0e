# shellcheck shell=bash
# Shared by the scripts that measure the editor driven through its remote-control server (sourced, not run):
# checks the tools, makes a temporary folder `$out` removed at exit, and defines `start_editor` (the offscreen
# editor with its own settings folder, `--remote-control-port`, and the options given), `post`, `wait_quiet`
# and `report` (VmRSS and VmHWM in MB once the editor is quiet).
#
#   source bench/editor-remote.sh <build dir> [port [editor options...]]      (port 18340 by default)
#
# ORVANTA_EDITOR_PREFIX runs the editor under a tool (e.g. "heaptrack -o /tmp/editor"); the figures are
# then the editor's own process's.

if [[ $# -lt 1 ]]; then
    echo "usage: $0 <build dir> [port [editor options...]]" >&2
    exit 2
fi
editor=$1/Sources/orvanta
port=${2:-18340}
editor_options=("${@:3}")
[[ -x $editor ]] || { echo "no $editor (build the orvanta target first)" >&2; exit 1; }
command -v ffmpeg > /dev/null || { echo "ffmpeg not found" >&2; exit 1; }
# shellcheck disable=SC2034  # for the scripts that source this one
python=${PYTHON:-python3}
url=http://127.0.0.1:$port

out=$(mktemp -d)
pid=""
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT

start_editor() {
    # shellcheck disable=SC2086  # the prefix is a command and its words
    XDG_CONFIG_HOME=$out/config QT_QPA_PLATFORM=offscreen ${ORVANTA_EDITOR_PREFIX:-} "$editor" --remote-control-port "$port" \
        "${editor_options[@]}" > "$out/editor.log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        curl -sf "$url/health" > /dev/null 2>&1 && break
        kill -0 "$pid" 2> /dev/null || { cat "$out/editor.log" >&2; exit 1; }
        sleep 0.1
    done
    if [[ -n ${ORVANTA_EDITOR_PREFIX:-} ]]; then  # the editor is the prefix's child
        pid=$(pgrep -n -f "^$editor --remote-control-port $port")
    fi
}

post() {  # <route> <body>: prints the reply; fails on an HTTP error
    curl -sf -X POST "$url$1" --data-binary @- <<< "$2"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

wait_quiet() {  # until two one-second samples in a row use under 5 % of a core (at most two minutes)
    local quiet=0 before after hz
    hz=$(getconf CLK_TCK)
    for _ in $(seq 120); do
        before=$(cpu_ticks)
        sleep 1
        after=$(cpu_ticks)
        if ((after - before <= hz / 20)); then quiet=$((quiet + 1)); else quiet=0; fi
        ((quiet >= 2)) && return 0
    done
    echo "  (still busy after two minutes)" >&2
}

report() {  # <label>
    wait_quiet
    local rss hwm
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
    printf "%-28s %10d %10d\n" "$1" $((rss / 1024)) $((hwm / 1024))
}
