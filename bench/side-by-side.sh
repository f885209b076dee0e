# Sourced by the *-vs-*.sh scripts: checks their arguments, finds the benchmark they run, and checks that both
# sides did the same work.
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
        # The timing comes through the pipe; what the command says goes on to this script's standard error.
        read -r wall user system < <({ time "$@" 2>&3 ; } 3>&2 2>&1)
        cpu=$(echo "$user + $system" | bc -l)
        if [[ -z $best_wall ]] || (( $(echo "$wall < $best_wall" | bc -l) )); then best_wall=$wall; fi
        if [[ -z $best_cpu ]] || (( $(echo "$cpu < $best_cpu" | bc -l) )); then best_cpu=$cpu; fi
    done
    echo "$best_wall $best_cpu"
}

# Both sides of a comparison must have done the same work before a ratio of their times means anything: the same
# count of frames, of the same size and pixel format, and for an export the same pictures. Each script checks its
# outputs with these before it prints a figure, and stops when they differ (refuse).

# refuse <why>: says why and ends the whole script with status 1, even from a subshell ($(...), a timing's <(...)).
refuse() {
    echo "$1" >&2
    kill -TERM $$
    exit 1
}

# "<frames> <width>x<height> <pixel format>" of a movie's first video stream (its packets counted, not decoded).
frames_of() {
    ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=width,height,pix_fmt,nb_read_packets -of default=noprint_wrappers=1 "$1" |
        awk -F= '{ v[$1] = $2 } END { printf "%s %sx%s %s\n", v["nb_read_packets"], v["width"], v["height"], v["pix_fmt"] }'
}

# SSIM of the luma of two movies' frames at index <n> (1 when they are identical). Luma's structure tells a frame
# from its neighbours even where two roads' colour effects differ in their arithmetic: for the dissolve edit the
# two exports' same frames measure 0.96–0.98, a frame against the next or a second later 0.92–0.94.
frame_ssim() {
    local ours=$1 peer=$2 n=$3
    ffmpeg -nostdin -hide_banner -i "$ours" -i "$peer" -filter_complex \
        "[0:v]select=eq(n\,$n),setpts=N/TB,extractplanes=y[a];[1:v]select=eq(n\,$n),setpts=N/TB,extractplanes=y[b];[a][b]ssim" \
        -f null - 2>&1 | sed -n 's/.*SSIM .*All:\([0-9.]*\).*/\1/p' | tail -1
}

# require_same_frames <what> <ours> <peer> [<least SSIM> <frame index>...]: exits 1, saying what differs, unless both
# movies hold the same count of frames of the same size and pixel format and, with a least SSIM, the frames at each
# index given are that alike (see frame_ssim).
require_same_frames() {
    local what=$1 ours=$2 peer=$3 least=${4:-}
    shift $(( $# < 4 ? $# : 4 ))
    local a b
    a=$(frames_of "$ours")
    b=$(frames_of "$peer")
    [[ $a == "$b" ]] || refuse "$what: the two sides wrote different frames (ours: $a; peer: $b)"
    local n ssim
    for n in "$@"; do
        ssim=$(frame_ssim "$ours" "$peer" "$n")
        if [[ -z $ssim ]] || (( $(echo "$ssim < $least" | bc -l) )); then
            refuse "$what: frame $n differs between the two sides (luma SSIM ${ssim:-unknown}, at least $least wanted)"
        fi
    done
    echo "$what: both sides wrote $a${*:+, frames $* alike (luma SSIM ≥ $least)}"
}
# require_frames <what> <expected> <ffmpeg -progress file>: exits 1 unless the ffmpeg run that wrote the progress
# file put out <expected> frames (a source or a graph that ends early would time less work).
require_frames() {
    local what=$1 expected=$2 got
    got=$(sed -n 's/^frame=//p' "$3" | tail -1)
    [[ $got == "$expected" ]] || refuse "$what: the peer put out ${got:-no} frames where $expected were timed"
}

# counted_ffmpeg <frames> <ffmpeg arguments...>: runs ffmpeg with those arguments and exits 1 unless it put out
# <frames> frames (its progress written aside; the check costs the same with and without a filter, so a difference of
# two timings does not see it).
counted_ffmpeg() {
    local frames=$1 progress
    shift
    progress=$(mktemp)
    ffmpeg -progress "$progress" "$@" || { rm -f "$progress"; refuse "ffmpeg $* failed"; }
    local got
    got=$(sed -n 's/^frame=//p' "$progress" | tail -1)
    rm -f "$progress"
    [[ $got == "$frames" ]] || refuse "the peer put out ${got:-no} frames where $frames were timed: ffmpeg $*"
}
