#!/usr/bin/env bash
# One transition frame at 1080p next to ffmpeg's xfade doing the same kind of transition, in one run.
#
#   bench/transition-vs-ffmpeg.sh <build dir> [threads]      (threads: 2 by default, the target machine)
#
# TransitionBench renders, per frame, two 8-bit BGRA (sRGB) pictures → working space (linear float) →
# transition → 8-bit BGRA: cross dissolve, dip to black, wipe left, push left (resampled and whole-pixel)
# and slide up.
# ffmpeg gets two 1080p sources (testsrc2 and smptehdbars) converted to planar 8-bit RGB and runs
# xfade with fade, fadeblack, wipeleft, slideleft (our push left) and slideup over every frame
# (offset 0, a duration longer than the run). xfade works on the 8-bit numbers directly, in whole pixels
# and with a hard wipe edge. Its figures are (time with xfade − time without it) ÷ frames, wall-clock and
# CPU (user + system), each the best of three runs, so source generation, format conversion and the process
# start are not counted. TransitionBench's CPU column is the whole process's CPU time, comparable with it.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench TransitionBench "[threads]" "$@") || exit $?
threads=${2:-2}

frames=200
sources=(-f lavfi -i "testsrc2=s=1920x1080:r=25" -f lavfi -i "smptehdbars=s=1920x1080:r=25")

# "wall cpu" seconds (cpu = user + system) for `frames` output frames of `graph` (inputs [0] and [1], output
# [out]); each the best of three runs. CPU time is the steadier figure on a shared machine.
time_ffmpeg() {
    best_of_three counted_ffmpeg "$frames" -nostdin -v error -threads "$threads" -filter_threads "$threads" \
        -filter_complex_threads "$threads" "${sources[@]}" -filter_complex "$1" -map "[out]" \
        -frames:v "$frames" -f null -
}

per_frame_ms() {
    echo "scale=2; ($1 - $2) * 1000 / $frames" | bc -l
}

xfade_graph() {
    echo "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]xfade=transition=$1:duration=30:offset=0[out]"
}

echo "== TransitionBench (threads $threads)"
"$bench" --benchmark_min_time=1 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_filter="Transition_.*/$threads/"

echo
echo "== ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3) xfade (threads $threads), ms per 1080p frame (wall, cpu)"
read -r base_wall base_cpu < <(time_ffmpeg "[0]format=gbrp[out];[1]format=gbrp,nullsink")
for transition in fade fadeblack wipeleft slideleft slideup; do
    read -r wall cpu < <(time_ffmpeg "$(xfade_graph "$transition")")
    printf '%-12s %8s %8s\n' "$transition" "$(per_frame_ms "$wall" "$base_wall")" "$(per_frame_ms "$cpu" "$base_cpu")"
done
