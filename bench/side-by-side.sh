# Sourced by the *-vs-*.sh scripts: checks their arguments and finds the benchmark they run.
#
#   bench=$(side_by_side_bench <Name>Bench "<usage of the optional arguments>" "$@")
# prints the usage and exits 2 without a build folder; exits 1 when the benchmark is not built or ffmpeg
# is missing; otherwise prints the benchmark's path.
side_by_side_bench() {
    local name=$1 optional=$2
    shift 2
    if [[ $# -lt 1 ]]; then
        echo "usage: $0 <build dir>${optional:+ $optional}" >&2
        exit 2
    fi
    local bench=$1/bench/$name
    [[ -x $bench ]] || { echo "no $bench (build the $name target first)" >&2; exit 1; }
    command -v ffmpeg > /dev/null || { echo "ffmpeg not found" >&2; exit 1; }
    echo "$bench"
}

# Runs a command three times; prints "wall cpu": the best wall-clock seconds and the best CPU seconds (user +
# system) of the three. CPU time is the steadier figure on a shared machine.
best_of_three() {
    local best_wall="" best_cpu="" TIMEFORMAT="%R %U %S"
    for _ in 1 2 3; do
        local wall user system cpu
        read -r wall user system < <({ time "$@" ; } 2>&1)
        cpu=$(echo "$user + $system" | bc -l)
        if [[ -z $best_wall ]] || (( $(echo "$wall < $best_wall" | bc -l) )); then best_wall=$wall; fi
        if [[ -z $best_cpu ]] || (( $(echo "$cpu < $best_cpu" | bc -l) )); then best_cpu=$cpu; fi
    done
    echo "$best_wall $best_cpu"
}
