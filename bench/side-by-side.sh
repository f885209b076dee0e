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
