#!/usr/bin/env bash
# The scopes of a 1080p frame and the viewer's playback rate, next to the ffmpeg command line in one run.
#
#   bench/viewer-scopes-vs-ffmpeg.sh <build dir> [threads]      (threads: 2 by default, the target machine)
#
# ViewerScopeBench times each scope of one 1080p 8-bit BGRA frame (count and draw) and the four together,
# and plays 1080p25 and 1080p50 H.264 into a 960×540 viewer (see the .cpp for its counters).
# ffmpeg runs its histogram, waveform and vectorscope filters on 1080p testsrc2 frames converted to planar
# RGB (histogram, vectorscope) or kept Y'CbCr (waveform); its figures are (time with the filter − time
# without it) ÷ frames, wall-clock and CPU (user + system), each the best of three runs. Its decode rate is
# `ffmpeg -benchmark -threads N -i f -f null -` on the same kind of movie the viewer plays.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench ViewerScopeBench "[threads]" "$@") || exit $?
threads=${2:-2}
frames=200

time_ffmpeg() {
    best_of_three counted_ffmpeg "$frames" -nostdin -v error -threads "$threads" -filter_threads "$threads" \
        -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "$1" -frames:v "$frames" -f null -
}
per_frame_ms() { echo "scale=2; ($1 - $2) * 1000 / $frames" | bc -l; }

echo "== ViewerScopeBench (threads $threads)"
"$bench" --benchmark_min_time=1 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_filter="Scope_.*/$threads/|Viewer_"

echo
echo "== ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3) scope filters (threads $threads), ms per 1080p frame (wall, cpu)"
read -r base_wall base_cpu < <(time_ffmpeg "format=gbrp")
for filter in histogram vectorscope; do
    read -r wall cpu < <(time_ffmpeg "format=gbrp,$filter")
    printf '%-12s %8s %8s\n' "$filter" "$(per_frame_ms "$wall" "$base_wall")" "$(per_frame_ms "$cpu" "$base_cpu")"
done
read -r base_wall base_cpu < <(time_ffmpeg "format=yuv444p")
read -r wall cpu < <(time_ffmpeg "format=yuv444p,waveform")
printf '%-12s %8s %8s\n' waveform "$(per_frame_ms "$wall" "$base_wall")" "$(per_frame_ms "$cpu" "$base_cpu")"

echo
echo "== ffmpeg decode of 8 s of 1080p H.264 (threads $threads), frames per second"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for rate in 25 50; do
    movie=$folder/h264-1080p$rate.mp4
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=$rate:d=8" -c:v libx264 -preset veryfast \
        -pix_fmt yuv420p "$movie"
    seconds=$(ffmpeg -nostdin -benchmark -threads "$threads" -i "$movie" -f null - 2>&1 |
        sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
    printf '1080p%s  %8.1f fps\n' "$rate" "$(echo "$rate * 8 / $seconds" | bc -l)"
done
